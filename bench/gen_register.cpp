// Writes a synthetic register for the benchmarks:
//   gen_register --records N --duplicates D --files DIR --out FILE [--seed S] [--last-needle TEXT]
//                [--format diplom|tarvik] [--first-number F]
// D records repeat the type, series, number and institution of an earlier record; with
// --last-needle the last record's surname is TEXT, which no other record contains. The tarvik
// format is the older one with its own classifier sections. With --first-number record i has
// the document number F + i, so registers given disjoint ranges can be merged.
#include "gen/RecordMaker.h"

#include "io/Cp1251.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_map>

namespace {

struct Options
{
    std::uint64_t records = 0;
    std::uint64_t duplicates = 0;
    std::uint64_t seed = 1;
    QString files;
    QString out;
    std::string needle; // Windows-1251
    bool hasNeedle = false;
    bool tarvik = false;
    std::uint64_t firstNumber = 0;
};

[[noreturn]] void usage()
{
    std::fputs("usage: gen_register --records N --duplicates D --files DIR --out FILE "
               "[--seed S] [--last-needle TEXT] [--format diplom|tarvik] [--first-number F]\n",
               stderr);
    std::exit(2);
}

std::uint64_t count(const char* text)
{
    char* end = nullptr;
    const auto value = std::strtoull(text, &end, 10);
    if (!*text || *end)
        usage();
    return value;
}

Options parse(int argc, char** argv)
{
    Options o;
    bool haveRecords = false, haveDuplicates = false;
    for (int k = 1; k < argc; k += 2) {
        if (k + 1 >= argc)
            usage();
        const std::string key = argv[k];
        const char* value = argv[k + 1];
        if (key == "--records")
            o.records = count(value), haveRecords = true;
        else if (key == "--duplicates")
            o.duplicates = count(value), haveDuplicates = true;
        else if (key == "--seed")
            o.seed = count(value);
        else if (key == "--files")
            o.files = QString::fromLocal8Bit(value);
        else if (key == "--out")
            o.out = QString::fromLocal8Bit(value);
        else if (key == "--format" &&
                 (std::string(value) == "diplom" || std::string(value) == "tarvik"))
            o.tarvik = std::string(value) == "tarvik";
        else if (key == "--first-number") {
            o.firstNumber = count(value);
            if (o.firstNumber == 0)
                usage();
        } else if (key == "--last-needle")
            o.needle = veritan::cp1251::encode(QString::fromUtf8(value)).toStdString(),
            o.hasNeedle = true;
        else
            usage();
    }
    if (!haveRecords || !haveDuplicates || o.files.isEmpty() || o.out.isEmpty())
        usage();
    if (o.hasNeedle && (o.needle.empty() || o.records == 0))
        usage();
    if (o.records > 9'000'000) // numbers of 6 and 7 digits run out
        usage();
    if (o.firstNumber && o.firstNumber + o.records > 10'000'000) { // at most 7 digits
        std::fputs("gen_register: --first-number F + N - 1 must stay below 10000000\n", stderr);
        std::exit(2);
    }
    return o;
}

// Positions of the planted duplicates, each with the earlier record whose document it repeats.
// Record 0 is never a duplicate, so every duplicate finds an original before it.
std::unordered_map<std::uint64_t, std::uint64_t> plantDuplicates(const Options& o)
{
    std::unordered_map<std::uint64_t, std::uint64_t> sources;
    const std::uint64_t last = o.hasNeedle ? o.records - 1 : o.records; // keep the needle alone
    const std::uint64_t room = last > 1 ? last - 1 : 0;
    gen::Random r(gen::mix64(o.seed) ^ 0xD0B1u);
    while (sources.size() < std::min(o.duplicates, room)) {
        const std::uint64_t j = 1 + r.next() % room;
        if (sources.count(j))
            continue;
        sources.emplace(j, r.next() % j);
    }
    for (auto& [j, k] : sources)
        while (sources.count(k))
            --k;
    return sources;
}

// The needle must be findable exactly once: no text a record can hold may contain it.
void checkNeedle(const Options& o, const gen::SampleReference& ref, const gen::RecordMaker& maker)
{
    const QByteArray lower = veritan::cp1251::toLower(QByteArrayView(o.needle));
    auto clash = [&](const std::string& text) {
        return veritan::cp1251::containsFolded(QByteArrayView(text), lower);
    };
    const auto names = maker.nameTexts();
    if (std::any_of(names.begin(), names.end(), clash) ||
        std::any_of(ref.shownTexts.begin(), ref.shownTexts.end(), clash) || lower.size() <= 3) {
        std::fputs("gen_register: --last-needle occurs in other records\n", stderr);
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    try {
        const gen::SampleReference ref = gen::loadSampleReference(o.files);
        const gen::RecordMaker maker(ref, o.seed, o.firstNumber);
        if (o.hasNeedle)
            checkNeedle(o, ref, maker);
        const auto duplicates = plantDuplicates(o);

        std::FILE* f = std::fopen(o.out.toLocal8Bit().constData(), "wb");
        if (!f)
            throw std::runtime_error("cannot create " + o.out.toStdString());
        const gen::TarvikSections sections(ref);
        std::string buf = o.tarvik
                              ? sections.head()
                              : gen::cp(QStringLiteral("<Список выданных документов>")) + "\r\n";
        buf.reserve(1 << 21);
        for (std::uint64_t i = 0; i < o.records; ++i) {
            const auto dup = duplicates.find(i);
            const gen::Document d = maker.document(dup == duplicates.end() ? i : dup->second);
            const bool needleHere = o.hasNeedle && i + 1 == o.records;
            const std::string_view surname =
                needleHere ? std::string_view(o.needle) : std::string_view();
            if (o.tarvik)
                maker.appendTarvik(buf, i, d, sections, surname);
            else
                maker.append(buf, i, d, surname);
            if (buf.size() >= (1 << 20)) {
                std::fwrite(buf.data(), 1, buf.size(), f);
                buf.clear();
            }
        }
        std::fwrite(buf.data(), 1, buf.size(), f);
        if (std::fclose(f) != 0)
            throw std::runtime_error("cannot write " + o.out.toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_register: %s\n", e.what());
        return 1;
    }
    return 0;
}
