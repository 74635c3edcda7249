// The four classifier sections of a ".tarvik" register made from a reference folder: the
// institution names of the classifier and the texts of the speciality catalogue, each under a
// short key that the records of "~DIP~" point at.
#pragma once

#include "SampleReference.h"

#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

namespace gen {

class TarvikSections
{
public:
    struct Keys
    {
        std::string spec, specialisation, qualification;
    };

    explicit TarvikSections(const SampleReference& ref)
    {
        for (const auto& names : ref.institutions)
            for (const auto& n : names)
                key(m_vuz, n.name, "V");
        for (const auto& s : ref.specs)
            specKeys.push_back(Keys{key(m_spec, s.spec, "S"),
                                    key(m_specialisation, s.specialisation, "P"),
                                    key(m_qualification, s.qualification, "K")});
    }

    const std::string& schoolKey(const std::string& name) const { return m_vuz.keys.at(name); }

    // The five section headers with their entries, CR LF line ends; "~DIP~" comes last.
    std::string head() const
    {
        std::string out;
        for (const auto& [header, section] : {std::pair{"~VUZ~", &m_vuz},
                                              {"~SPEC~", &m_spec},
                                              {"~SP~", &m_specialisation},
                                              {"~KW~", &m_qualification}}) {
            out += header;
            out += "\r\n";
            for (const auto& [k, text] : section->entries) {
                out += k;
                out += '\x0F';
                out += text;
                out += "\r\n";
            }
        }
        return out + "~DIP~\r\n";
    }

    std::vector<Keys> specKeys; // keys of SampleReference::specs, by position

private:
    struct Section
    {
        std::unordered_map<std::string, std::string> keys;        // text -> key
        std::vector<std::pair<std::string, std::string>> entries; // key, text; file order
    };

    // The key of text in a section, a new entry for a text not seen before.
    static std::string key(Section& s, const std::string& text, const char* prefix)
    {
        auto [it, added] = s.keys.emplace(text, std::string());
        if (added) {
            char buf[24];
            const auto end = std::to_chars(buf, buf + sizeof buf, s.entries.size() + 1).ptr;
            it->second = std::string(prefix).append(buf, end);
            s.entries.emplace_back(it->second, text);
        }
        return it->second;
    }

    Section m_vuz, m_spec, m_specialisation, m_qualification;
};

} // namespace gen
