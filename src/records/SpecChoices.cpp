/*
 * Goes over the catalogue once, collecting values into three lists that drop repeats as they come
 * in, and sorts each list as it is handed out. The mode decides which entries count; a list the
 * mode does not fill comes back empty.
 */
#include "records/SpecChoices.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace veritan {

namespace {

// Exact, case-sensitive uniqueness; a set keeps long catalogues from going quadratic.
class ChoiceList
{
public:
    void add(const QString& value)
    {
        if (value.isEmpty() || m_seen.contains(value))
            return;
        m_seen.insert(value);
        m_values.append(value);
    }
    QStringList sorted()
    {
        sortChoices(m_values);
        return m_values;
    }

private:
    QSet<QString> m_seen;
    QStringList m_values;
};

} // namespace

void sortChoices(QStringList& values)
{
    QCollator collator{QLocale(QLocale::Russian, QLocale::Belarus)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(values.begin(), values.end(), [&](const QString& a, const QString& b) {
        const int c = collator.compare(a, b);
        // Texts that differ in letter case alone are equal to the collator yet both stay in the
        // list. Comparing their code units then puts the capital first, whatever order the
        // catalogue had.
        return c != 0 ? c < 0 : a < b;
    });
}

SpecChoices specChoices(const QList<SpecCatalogEntry>& catalogue, int mode,
                        const QString& speciality, const QString& specialization)
{
    ChoiceList specs, spzs, kws;
    for (const SpecCatalogEntry& e : catalogue) {
        if (mode == 0) {
            specs.add(e.speciality);
            spzs.add(e.specialization);
            kws.add(e.qualification);
        } else if (e.speciality == speciality) {
            if (mode == 1)
                spzs.add(e.specialization);
            // Mode 1 ignores the specialization passed in and takes every qualification of the
            // speciality.
            if (mode == 1 || e.specialization == specialization)
                kws.add(e.qualification);
        }
    }
    return {specs.sorted(), spzs.sorted(), kws.sorted()};
}

} // namespace veritan
