// The classifier position of a document type text, as the merge keys hold it. Few distinct
// texts occur, so each is looked up in the classifier once; one instance per thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <utility>

namespace veritan {

class Classifiers;

class MergeTypeIndex
{
public:
    explicit MergeTypeIndex(const Classifiers& classifiers) : m_classifiers(classifiers) {}

    int of(QByteArrayView typeText);

private:
    const Classifiers& m_classifiers;
    QList<std::pair<QByteArray, int>> m_indexByText;
};

} // namespace veritan
