// Work on a thread of its own hands back its outcome on the window's thread, and only while it
// is still the work wanted: a run dropped by a new start, by stop() or by the end of its job
// never hands anything back, so findings of an older register never replace newer ones.
#include "core/BackgroundJob.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace veritan;

namespace {

// Work that runs until it is stopped or released, then hands back its name.
BackgroundJob::Work waiting(std::atomic<bool>& release, QStringList& done, const QString& name)
{
    return [&release, &done, name](const std::atomic<bool>& stopped) -> BackgroundJob::Outcome {
        while (!release && !stopped)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return [&done, name] { done.append(name); };
    };
}

} // namespace

class TestBackgroundJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcomeOnTheJobsThread()
    {
        BackgroundJob job;
        std::thread::id ranOn;
        std::thread::id outcomeOn;
        job.start([&](const std::atomic<bool>&) -> BackgroundJob::Outcome {
            ranOn = std::this_thread::get_id();
            return [&] { outcomeOn = std::this_thread::get_id(); };
        });
        QVERIFY(job.isRunning());
        QTRY_VERIFY(!job.isRunning());
        QVERIFY(ranOn != std::this_thread::get_id());
        QVERIFY(outcomeOn == std::this_thread::get_id());
    }

    void droppedRunsHandNothingBack()
    {
        std::atomic<bool> release{false};
        QStringList done;
        {
            BackgroundJob job;
            job.start(waiting(release, done, u"first"_qs));
            job.start(waiting(release, done, u"second"_qs)); // the first is dropped
            release = true;
            QTRY_VERIFY(!job.isRunning());
            QCOMPARE(done, QStringList{u"second"_qs});

            release = false;
            job.start(waiting(release, done, u"stopped"_qs));
            job.stop();
            QVERIFY(!job.isRunning());
            // A run that ended, its outcome queued, and was stopped before it was done.
            release = true;
            job.start(waiting(release, done, u"queued"_qs));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            job.stop();
            QCoreApplication::processEvents();
            QCOMPARE(done, QStringList{u"second"_qs});

            release = false;
            job.start(waiting(release, done, u"ended with its job"_qs));
        }
        release = true;
        QCoreApplication::processEvents();
        QCOMPARE(done, QStringList{u"second"_qs});
    }
};

QTEST_GUILESS_MAIN(TestBackgroundJob)
#include "tst_background_job.moc"
