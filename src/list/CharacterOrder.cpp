#include "list/CharacterOrder.h"

#include "list/ListOrder.h"
#include "io/Cp1251.h"

#include <QCollator>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

namespace veritan {
namespace {

using CharacterSet = std::array<quint64, 4>;

CharacterSet charactersOf(std::span<const QByteArrayView> texts)
{
    std::array<std::atomic<quint64>, 4> used{};
    forPieces(texts.size(), ListTextPieces, [&](size_t begin, size_t end) {
        CharacterSet own{};
        for (size_t i = begin; i < end; ++i)
            for (const char c : texts[i])
                own[uchar(c) / 64] |= quint64(1) << (uchar(c) % 64);
        for (size_t w = 0; w < own.size(); ++w)
            used[w].fetch_or(own[w]);
    });
    CharacterSet set;
    for (size_t w = 0; w < set.size(); ++w)
        set[w] = used[w].load();
    return set;
}

// The place of each used character in the collator's order of the characters alone, from 1 up
// (0 stays the end of a shorter text); characters the collator holds equal get places of their
// own in byte order, which the check then finds out where it matters. None when more than 255
// characters are used and the places would not fit in a byte.
std::optional<std::array<quint8, 256>> placesOf(const CharacterSet& used)
{
    std::vector<uchar> chars;
    for (int c = 0; c < 256; ++c)
        if (used[size_t(c) / 64] >> (c % 64) & 1)
            chars.push_back(uchar(c));
    if (chars.size() > 255)
        return std::nullopt;
    std::array<QString, 256> alone;
    for (const uchar c : chars)
        alone[c] = cp1251::decode(QByteArrayView(reinterpret_cast<const char*>(&c), 1));
    const QCollator collator = listCollator();
    std::sort(chars.begin(), chars.end(), [&](uchar a, uchar b) {
        const int order = collator.compare(alone[a], alone[b]);
        return order != 0 ? order < 0 : a < b;
    });
    std::array<quint8, 256> place{};
    for (size_t k = 0; k < chars.size(); ++k)
        place[chars[k]] = quint8(k + 1);
    return place;
}

// A text of at most 16 bytes decoded into a buffer of its own, without a string on the heap.
struct ShortText
{
    char16_t chars[16];
    qsizetype size = 0;

    ShortText(QByteArrayView bytes, const std::array<char16_t, 256>& decoded)
    {
        for (const char c : bytes)
            chars[size++] = decoded[uchar(c)];
    }
    QStringView view() const { return QStringView(chars, size); }
};

// Whether every two neighbouring keys of different texts are in the collator's order, strictly.
bool inCollatorOrder(const UninitializedVector<ByteKey>& keys, std::span<const QByteArrayView> texts,
                     bool ascending)
{
    std::array<char16_t, 256> decoded{};
    for (int c = 1; c < 256; ++c) {
        const char byte = char(c);
        decoded[size_t(c)] = cp1251::decode(QByteArrayView(&byte, 1)).at(0).unicode();
    }
    std::atomic<bool> ordered{true};
    forPieces(keys.size(), ListTextPieces, [&](size_t begin, size_t end) {
        const QCollator collator = listCollator();
        for (size_t k = std::max<size_t>(begin, 1); k < end && ordered.load(); ++k) {
            if (keys[k].sameText(keys[k - 1]))
                continue;
            const ShortText previous(texts[keys[k - 1].record], decoded);
            const ShortText next(texts[keys[k].record], decoded);
            const int c = collator.compare(previous.view(), next.view());
            if (ascending ? c >= 0 : c <= 0)
                ordered = false;
        }
    });
    return ordered.load();
}

} // namespace

CharacterOrder sortByCharacterOrder(std::span<const QByteArrayView> texts, Qt::SortOrder order)
{
    // A cell holds no field separator and no line end, so the places fit in a byte; were it
    // otherwise, the keys are the texts' own bytes, which still tell equal texts apart.
    const std::optional<std::array<quint8, 256>> place = placesOf(charactersOf(texts));
    CharacterOrder result;
    result.keys.resize(texts.size());
    forPieces(texts.size(), ListTextPieces, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            result.keys[i] = byteKeyOf(texts[i], quint32(i), place ? place->data() : nullptr);
    });
    const bool ascending = order == Qt::AscendingOrder;
    sortByteKeys(result.keys, ascending);
    result.collatorOrder = place && inCollatorOrder(result.keys, texts, ascending);
    return result;
}

} // namespace veritan
