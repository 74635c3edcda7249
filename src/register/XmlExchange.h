// The XML exchange file, in which levels, types and institutions appear by name.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace veritan {

class Classifiers;
class Operator;

struct ReadXmlResult
{
    QList<QByteArray> lines;
    QString error; // empty when the file was read
};

// Reads the documents of an exchange file as record lines.
ReadXmlResult ReadXmlFile(const QString& path, const Classifiers& classifiers, Operator& op);

} // namespace veritan
