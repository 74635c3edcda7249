// What a closed register held is freed on a thread other than the caller's, in the order it
// was handed over, and every piece of it is freed.
#include "core/FreeAside.h"
#include "core/OwnThreads.h"

#include <QtTest>

#include <mutex>
#include <thread>
#include <vector>

using namespace veritan;

namespace {

struct Freed
{
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> order;
};

class Piece
{
public:
    Piece(Freed& freed, int id) : m_freed(&freed), m_id(id) {}
    Piece(Piece&& other) noexcept : m_freed(std::exchange(other.m_freed, nullptr)), m_id(other.m_id)
    {
    }
    ~Piece()
    {
        if (!m_freed)
            return;
        std::lock_guard lock(m_freed->mutex);
        m_freed->order.push_back({m_id, std::this_thread::get_id()});
    }

private:
    Freed* m_freed;
    int m_id;
};

} // namespace

class TestFreeAside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freedElsewhereInOrder()
    {
        Freed freed;
        for (int id = 0; id < 3; ++id)
            freeAside(Piece(freed, id));
        const auto count = [&] {
            std::lock_guard lock(freed.mutex);
            return freed.order.size();
        };
        QTRY_COMPARE(count(), size_t(3));
        waitForOwnThreads();
        for (int id = 0; id < 3; ++id) {
            QCOMPARE(freed.order[size_t(id)].first, id);
            QVERIFY(freed.order[size_t(id)].second != std::this_thread::get_id());
        }
    }
};

QTEST_GUILESS_MAIN(TestFreeAside)
#include "tst_free_aside.moc"
