// Makes the record lines of a synthetic register. Record i is a pure function of the seed and
// i, so a planted duplicate can take the document of an earlier record without keeping it.
#pragma once

#include "io/Cp1251.h"

#include "RussianNames.h"
#include "SampleReference.h"
#include "TarvikSections.h"
#include "WeightedTable.h"

#include <charconv>
#include <string>
#include <string_view>

namespace gen {

// The part of a record that the duplicate report compares (type, series, number,
// institution), with the dates that decide the institution id on open.
struct Document
{
    int type = 0;
    char ser[3] = {};
    int serLen = 0;
    int num = 0;
    int school = 0;
    const std::string* schoolName = nullptr; // the classifier name of school
    int start = 0;
    int stop = 0;
    int day = 0;
};

class RecordMaker
{
public:
    // firstNumber 0: document numbers spread over 100 000 to 9 999 999 by the seed; otherwise
    // record i has the number firstNumber + i, so registers given disjoint ranges share no
    // document.
    RecordMaker(const SampleReference& ref, std::uint64_t seed, std::uint64_t firstNumber = 0)
        : m_ref(ref), m_seed(mix64(seed)), m_firstNumber(firstNumber),
          m_types(typeWeights(ref.typeCount)), m_specs(specWeights(ref))
    {
        auto add = [](std::vector<std::string>& to, std::string_view utf8) {
            to.push_back(cp(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))));
        };
        for (const char* s : SurnamesOv) {
            add(m_surnames[0], s);
            add(m_surnames[1], std::string(s) + "а");
        }
        for (std::string_view s : SurnamesSky) {
            add(m_surnames[0], s);
            // "-ий" becomes "-ая": the last two letters are two bytes each in UTF-8.
            add(m_surnames[1], std::string(s.substr(0, s.size() - 4)) + "ая");
        }
        for (const char* s : SurnamesSame) {
            add(m_surnames[0], s);
            add(m_surnames[1], s);
        }
        for (const char* s : MaleNames)
            add(m_names[0], s);
        for (const char* s : FemaleNames)
            add(m_names[1], s);
        for (const auto& p : Patronymics) {
            add(m_patronymics[0], p.male);
            add(m_patronymics[1], p.female);
        }
        // Every number below 9 900 000 appears once as i runs; the step is coprime to it.
        m_numOffset = std::uint32_t(m_seed % NumRange);
    }

    // Every text a record can hold in a name column.
    std::vector<std::string> nameTexts() const
    {
        std::vector<std::string> all;
        for (const auto* list : {&m_surnames[0], &m_surnames[1], &m_names[0], &m_names[1],
                                 &m_patronymics[0], &m_patronymics[1]})
            all.insert(all.end(), list->begin(), list->end());
        return all;
    }

    Document document(std::uint64_t i) const
    {
        Random r(m_seed ^ mix64(i * 2));
        Document d;
        d.type = m_types.pick(r);
        d.start = r.between(1995, 2012);
        d.stop = d.start + r.between(4, 6);
        d.day = r.between(1, 30);
        d.serLen = r.between(2, 3);
        static constexpr char letters[] = "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xCA\xCB\xCC\xCD"
                                          "\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDD"
                                          "\xDE\xDF"; // А to Я without Й, Ъ, Ы, Ь
        for (int k = 0; k < d.serLen; ++k)
            d.ser[k] = letters[r.below(sizeof letters - 1)];
        d.num = m_firstNumber ? int(m_firstNumber + i)
                              : int(100000 + (i * 7654321 + m_numOffset) % NumRange);
        const SchoolName& school = schoolAt(r, QDate(d.stop, 6, d.day));
        d.school = school.id;
        d.schoolName = &school.name;
        return d;
    }

    // Appends record i carrying document d and a CR LF.
    void append(std::string& out, std::uint64_t i, const Document& d,
                std::string_view surname = {}) const
    {
        Random r(m_seed ^ mix64(i * 2 + 1));
        const int sex = r.chance(0.55) ? 1 : 0;
        auto sep = [&] { out.push_back('\x0F'); };
        number(out, int(i % 9999) + 1);
        sep();
        number(out, levelOf(d.type, r));
        sep();
        number(out, d.type);
        sep();
        out += surname.empty() ? pickFrom(m_surnames[sex], r) : surname;
        if (surname.empty() && r.chance(0.01))
            out += "  "; // now and then typed with stray blanks, which the save's clean-up drops
        sep();
        out += pickFrom(m_names[sex], r);
        sep();
        // The record of the search needle sorts last by patronymic, so it is the last row the
        // window shows and the search has to walk every row before it.
        if (surname.empty())
            out += pickFrom(m_patronymics[sex], r);
        else
            out += veritan::cp1251::encode(u"Ярославович").toStdString();
        sep();
        appendYearsDateSeriesNumber(out, d);
        personalNumber(out, r);
        sep();
        const SpecChoice& s = m_ref.specs[std::size_t(m_specs.pick(r))];
        out += s.spec;
        sep();
        out += s.specialisation;
        sep();
        out += s.qualification;
        sep();
        number(out, d.school);
        out += "\r\n";
    }

    // The fields both formats share, in the same order: years of entry and completion, the
    // date of issue in June of the last year, series and number, each followed by a separator.
    static void appendYearsDateSeriesNumber(std::string& out, const Document& d)
    {
        auto sep = [&] { out.push_back('\x0F'); };
        number(out, d.start);
        sep();
        number(out, d.stop);
        sep();
        twoDigits(out, d.day);
        out += ".06.";
        number(out, d.stop);
        sep();
        out.append(d.ser, std::size_t(d.serLen));
        sep();
        number(out, d.num);
        sep();
    }

    // Appends record i of the older format: 14 fields, the type by name, the institution,
    // speciality, specialization and qualification by their keys into the sections.
    void appendTarvik(std::string& out, std::uint64_t i, const Document& d,
                      const TarvikSections& sections, std::string_view surname = {}) const
    {
        Random r(m_seed ^ mix64(i * 2 + 1));
        const int sex = r.chance(0.55) ? 1 : 0;
        auto sep = [&] { out.push_back('\x0F'); };
        number(out, int(i % 9999) + 1);
        sep();
        out += m_ref.typeNames[std::size_t(d.type)];
        sep();
        out += surname.empty() ? pickFrom(m_surnames[sex], r) : surname;
        sep();
        out += pickFrom(m_names[sex], r);
        sep();
        out += pickFrom(m_patronymics[sex], r);
        sep();
        appendYearsDateSeriesNumber(out, d);
        out += sections.schoolKey(*d.schoolName);
        sep();
        const auto& keys = sections.specKeys[std::size_t(m_specs.pick(r))];
        out += keys.spec;
        sep();
        out += keys.specialisation;
        sep();
        out += keys.qualification;
        out += "\r\n";
    }

private:
    static constexpr std::uint64_t NumRange = 9900000;

    static std::vector<double> typeWeights(int typeCount)
    {
        // Mostly the plain, honours, bachelor's and master's diplomas; a few of the rest.
        static constexpr double common[] = {40, 1.5, 12, 20, 1, 14, 1, 1, 1, 0.5, 8, 0.5};
        std::vector<double> w(std::size_t(typeCount), 0.2);
        for (std::size_t k = 0; k < w.size() && k < std::size(common); ++k)
            w[k] = common[k];
        return w;
    }

    // Short catalogue entries are the common ones, so that a record averages about 110 bytes.
    static std::vector<double> specWeights(const SampleReference& ref)
    {
        std::vector<double> w;
        for (const auto& s : ref.specs) {
            const double len =
                double(s.spec.size() + s.specialisation.size() + s.qualification.size() + 2);
            w.push_back(1.0 / (len * len));
        }
        return w;
    }

    int levelOf(int type, Random& r) const
    {
        int level = 0;
        if (type == 3 || type == 4)
            level = 1;
        else if (type >= 9)
            level = 2;
        else if (type == 8)
            level = 3;
        else if (r.chance(0.05))
            level = 4;
        return level < m_ref.levelCount ? level : 0;
    }

    // Usually the institution's name in force on the date of issue; now and then an older or
    // newer name, which the open command corrects.
    const SchoolName& schoolAt(Random& r, QDate issued) const
    {
        const auto& names = m_ref.institutions[r.below(std::uint32_t(m_ref.institutions.size()))];
        if (r.chance(0.03))
            return names[r.below(std::uint32_t(names.size()))];
        const SchoolName* best = nullptr;
        for (const auto& n : names)
            if (n.validFrom < issued && (!best || n.validFrom > best->validFrom))
                best = &n;
        return best ? *best : names.front(); // issued before the first name: keep it
    }

    void personalNumber(std::string& out, Random& r) const
    {
        if (!r.chance(0.25)) {
            out.push_back('-');
            return;
        }
        // Seven digits, a letter, three digits, two letters, a check digit.
        auto digit = [&] { out.push_back(char('0' + r.below(10))); };
        auto letter = [&] { out.push_back(char('A' + r.below(26))); };
        for (int k = 0; k < 7; ++k)
            digit();
        letter();
        for (int k = 0; k < 3; ++k)
            digit();
        letter();
        letter();
        digit();
    }

    static const std::string& pickFrom(const std::vector<std::string>& list, Random& r)
    {
        return list[r.below(std::uint32_t(list.size()))];
    }
    static void number(std::string& out, int value)
    {
        char buf[16];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, res.ptr);
    }
    static void twoDigits(std::string& out, int value)
    {
        out.push_back(char('0' + value / 10));
        out.push_back(char('0' + value % 10));
    }

    const SampleReference& m_ref;
    std::uint64_t m_seed;
    std::uint64_t m_firstNumber = 0;
    std::uint32_t m_numOffset = 0;
    WeightedTable m_types;
    WeightedTable m_specs;
    std::vector<std::string> m_surnames[2]; // male, female
    std::vector<std::string> m_names[2];
    std::vector<std::string> m_patronymics[2];
};

} // namespace gen
