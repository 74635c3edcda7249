/*
 * Builds one shared table from the element names, joining each field's closing tag to the next
 * one's opening tag; bytes past a joint's size stay zero.
 */
#include "exchange/ExchangeJoints.h"

#include "exchange/XmlExchange.h"

#include <QByteArray>

#include <cstring>

namespace veritan {

ExchangeJoints::ExchangeJoints()
{
    QByteArray open[FieldCount], close[FieldCount];
    for (int k = 1; k < FieldCount; ++k) {
        const QByteArray name(ExchangeElementNames[k]);
        // Surname is indented by three blanks, not four; the layout reader matches these bytes
        // exactly.
        open[k] = (k == Surname ? "   <" : "    <") + name + ">";
        close[k] = "</" + name + ">\r\n";
    }
    const auto set = [&](int k, const QByteArray& joint) {
        Q_ASSERT(joint.size() <= Room);
        std::memcpy(text[k], joint.constData(), size_t(joint.size()));
        size[k] = joint.size();
    };
    set(0, "  <diplom RegNum=\"");
    set(1, "\">\r\n" + open[1]);
    for (int k = 2; k < FieldCount; ++k)
        set(k, close[k - 1] + open[k]);
    set(FieldCount, close[FieldCount - 1] + "  </diplom>\r\n");
}

const ExchangeJoints& exchangeJoints()
{
    // First calls from several threads at once still construct a single table.
    static const ExchangeJoints joints;
    return joints;
}

} // namespace veritan
