// The XML reader's errors in the application's words: one Russian text per kind of error, and a
// custom error keeps the text it was raised with.
#include "io/XmlErrorText.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

using namespace veritan;

// Qt Test runs the slots in the order they are declared, and kindsAreTold() counts what the rows
// of everyKindInRussian() left in m_texts, so it has to stay behind it.
class XmlErrorTextTest : public QObject
{
    Q_OBJECT

    enum class Reading { ToTheEnd, ElementText, Custom };

private Q_SLOTS:
    void everyKindInRussian_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("reading");
        QTest::addColumn<int>("kind");
        QTest::newRow("tags that do not match") << QByteArray("<a></b>") << int(Reading::ToTheEnd)
                                                << int(QXmlStreamReader::NotWellFormedError);
        QTest::newRow("cut short") << QByteArray("<a><b>") << int(Reading::ToTheEnd)
                                   << int(QXmlStreamReader::PrematureEndOfDocumentError);
        QTest::newRow("element where text was expected")
            << QByteArray("<a><b/></a>") << int(Reading::ElementText)
            << int(QXmlStreamReader::UnexpectedElementError);
        // The document is well formed, so the error found can only be the one the test raises.
        QTest::newRow("raised by a reader")
            << QByteArray("<a/>") << int(Reading::Custom) << int(QXmlStreamReader::CustomError);
    }
    void everyKindInRussian()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, reading);
        QFETCH(int, kind);
        QXmlStreamReader reader(xml);
        if (reading == int(Reading::ElementText)) {
            // readElementText() works from a start element, so the reader first moves onto a; the
            // b inside is then the unexpected element.
            reader.readNextStartElement();
            reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        } else if (reading == int(Reading::Custom)) {
            reader.readNextStartElement();
            reader.raiseError(QStringLiteral("у записи нет атрибута id"));
        } else {
            // atEnd() is true after an error too, so the loop ends at the first one.
            while (!reader.atEnd())
                reader.readNext();
        }
        QCOMPARE(int(reader.error()), kind);

        const QString text = xmlErrorText(reader);
        QVERIFY(!text.isEmpty());
        // Three small Latin letters in a row betray an English message; the id in the custom text
        // has two and passes.
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[a-z]{3,}"))), qPrintable(text));
        if (kind == QXmlStreamReader::CustomError)
            QCOMPARE(text, u"у записи нет атрибута id"_qs);
        m_texts.insert(text);
    }
    // Two kinds with the same text would leave fewer than four in the set. A reader that has read
    // nothing has no error, and its text must be empty.
    void kindsAreTold()
    {
        // Each kind above read differently.
        QCOMPARE(m_texts.size(), 4);
        QCOMPARE(xmlErrorText(QXmlStreamReader(QByteArray("<a/>"))), QString());
    }

private:
    QSet<QString> m_texts;
};

QTEST_GUILESS_MAIN(XmlErrorTextTest)
#include "tst_xml_error_text.moc"
