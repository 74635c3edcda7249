// How long the main window goes without answering while it works on a large register: a timer
// asks to run every 10 ms, and the longest wait between two of its runs (the event loop did
// nothing meanwhile) is taken for each command, run as its button runs it, on the offscreen
// platform: open, a search that finds nothing, a search for the last row, statistics, export,
// save and close. The register is copied into a temporary folder first (save, export and the
// statistics write beside it or into the working folder).
//
// On the xcb platform (an X server, Xvfb for instance) the window is also asked what a window
// manager asks to learn whether a program still answers: a _NET_WM_PING message, sent from a
// thread of its own over an X connection of its own, then, 10 ms after each answer, the next.
// The longest wait for an answer is taken for each command as well.
//   bench_gui_latency FILES_DIR FILE NEEDLE
//   xvfb-run -a bench_gui_latency FILES_DIR FILE NEEDLE
// prints one line per command: "command=search_miss ms=... longest_stall_ms=...", on xcb followed
// by "longest_ping_ms=... pings=...". QT_QPA_PLATFORM picks the platform; without it, xcb when
// DISPLAY is set, else offscreen.
#include "app/RegisterCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "core/SilentOperator.h"
#include "register/RegisterState.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

#ifdef VERITAN_BENCH_XCB
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#endif

namespace {

// The longest time between two runs of a 10 ms timer, or from the last run to the end.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    qint64 stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        m_longest = qMax(m_longest, m_since.elapsed());
        m_since.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

#ifdef VERITAN_BENCH_XCB
// Pings a top-level window as a window manager does (_NET_WM_PING of the EWMH): a ClientMessage
// of type WM_PROTOCOLS with data[0] = _NET_WM_PING, data[1] = a serial, data[2] = the window,
// sent to the window's owner. Qt answers on its GUI thread, when the event loop handles the
// message, by sending it back to the root window for the clients that select SubstructureRedirect
// there (the window manager) and, as Qt's version has it, StructureNotify (6.4) or
// SubstructureNotify; this connection selects both notify masks on the root to see the answer. The
// next ping leaves 10 ms after an answer; one unanswered for 5 s counts as 5 s and the next leaves
// 10 ms later (a late answer to it is recognised by its serial and passed over).
class PingProbe
{
public:
    struct Figures
    {
        qint64 longestMs = 0;
        int pings = 0;
    };

    explicit PingProbe(xcb_window_t window) : m_window(window)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection)) {
            m_error = "cannot connect to the X server";
            return;
        }
        xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
            xcb_screen_next(&screen);
        if (screen.rem == 0) {
            m_error = "no such X screen";
            return;
        }
        m_root = screen.data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        if (m_protocols == XCB_ATOM_NONE || m_ping == XCB_ATOM_NONE) {
            m_error = "cannot intern WM_PROTOCOLS and _NET_WM_PING";
            return;
        }
        if (!advertisesPing()) {
            m_error = "the window does not list _NET_WM_PING in WM_PROTOCOLS";
            return;
        }
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            m_connection,
            xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask));
        if (error) {
            std::free(error);
            m_error = "cannot select StructureNotify on the root window";
            return;
        }
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wake < 0) {
            m_error = "eventfd failed";
            return;
        }
        m_thread = std::thread([this] { run(); });
    }

    ~PingProbe()
    {
        if (m_thread.joinable()) {
            {
                const std::lock_guard lock(m_mutex);
                m_quit = true;
            }
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
            m_thread.join();
        }
        if (m_wake >= 0)
            close(m_wake);
        xcb_disconnect(m_connection);
    }

    PingProbe(const PingProbe&) = delete;
    PingProbe& operator=(const PingProbe&) = delete;

    // Null while the probe runs.
    const char* error() const { return m_error; }

    // Answers from now on count.
    void start()
    {
        const std::lock_guard lock(m_mutex);
        m_figures = {};
        m_counting = true;
    }

    // The figures since start(). A ping sent before the command ended counts for it, so the
    // event loop runs here until that one is answered (or given up after 5 s).
    Figures stop()
    {
        std::unique_lock lock(m_mutex);
        const uint32_t last = m_sent;
        while (m_done < last) {
            lock.unlock();
            QCoreApplication::processEvents();
            lock.lock();
            m_changed.wait_for(lock, std::chrono::milliseconds(1), [&] { return m_done >= last; });
        }
        m_counting = false;
        return m_figures;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Pause{10};
    static constexpr std::chrono::milliseconds GiveUp{5000};

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        if (!reply)
            return XCB_ATOM_NONE;
        const xcb_atom_t result = reply->atom;
        std::free(reply);
        return result;
    }

    bool advertisesPing()
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_window, m_protocols, XCB_ATOM_ATOM, 0, 64),
            nullptr);
        if (!reply)
            return false;
        bool found = false;
        if (reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count; ++i)
                found = found || atoms[i] == m_ping;
        }
        std::free(reply);
        return found;
    }

    bool quitting()
    {
        const std::lock_guard lock(m_mutex);
        return m_quit;
    }

    // Waits on the X connection and the wake-up until the deadline; false when woken to quit
    // or when the connection broke.
    bool waitUntil(Clock::time_point deadline, bool watchX)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {xcb_get_file_descriptor(m_connection), POLLIN, 0}};
        const int ready =
            poll(fds, watchX ? 2 : 1, static_cast<int>(qMax<qint64>(0, left.count())));
        return !(ready > 0 && fds[0].revents) && !xcb_connection_has_error(m_connection);
    }

    // Drains the events received; true when the answer to the ping `serial` is among them.
    bool answered(uint32_t serial)
    {
        bool found = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                found = found ||
                        (message->window == m_root && message->type == m_protocols &&
                         message->format == 32 && message->data.data32[0] == m_ping &&
                         message->data.data32[1] == serial && message->data.data32[2] == m_window);
            }
            std::free(event);
        }
        return found;
    }

    void send(uint32_t serial)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.type = m_protocols;
        message.data.data32[0] = m_ping;
        message.data.data32[1] = serial;
        message.data.data32[2] = m_window;
        // No event mask: the message goes to the client that made the window.
        xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    void run()
    {
        for (uint32_t serial = 1; !quitting(); ++serial) {
            {
                // Known as sent before it leaves, so that a stop() meanwhile waits for it.
                const std::lock_guard lock(m_mutex);
                m_sent = serial;
            }
            send(serial);
            const Clock::time_point sent = Clock::now();
            bool ok = true;
            bool got = false;
            while (ok && !(got = answered(serial)) && Clock::now() < sent + GiveUp)
                ok = waitUntil(sent + GiveUp, true);
            if (!ok)
                break;
            const auto waited = got ? Clock::now() - sent : Clock::duration(GiveUp);
            {
                const std::lock_guard lock(m_mutex);
                if (m_counting) {
                    m_figures.longestMs = qMax<qint64>(
                        m_figures.longestMs,
                        std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
                    ++m_figures.pings;
                }
                m_done = serial;
            }
            m_changed.notify_all();
            if (!waitUntil(Clock::now() + Pause, false))
                break;
        }
        // Woken to quit, or the connection broke: stop() waits for no answer any more.
        {
            const std::lock_guard lock(m_mutex);
            m_done = m_sent;
        }
        m_changed.notify_all();
    }

    xcb_window_t m_window;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    const char* m_error = nullptr;
    int m_wake = -1;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_quit = false;
    bool m_counting = false;
    uint32_t m_sent = 0; // the serial of the last ping sent
    uint32_t m_done = 0; // ... and of the last one answered or given up
    Figures m_figures;
};
#endif

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: bench_gui_latency FILES_DIR FILE NEEDLE\n");
        return 2;
    }
    const QString filesDir = QFileInfo(args.at(1)).absoluteFilePath();
    const QFileInfo source(args.at(2));
    QTemporaryDir work;
    const QString file = work.filePath(source.fileName());
    if (!QFile::copy(source.absoluteFilePath(), file))
        return 1;
    QDir::setCurrent(work.path());

    veritan::SilentOperator op;
    veritan::MainWindow form(op, veritan::SettingsLocation(work.path(), filesDir));
    if (!form.started())
        return 1;
    form.show();
    QCoreApplication::processEvents();

#ifdef VERITAN_BENCH_XCB
    std::unique_ptr<PingProbe> pings;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        pings = std::make_unique<PingProbe>(static_cast<xcb_window_t>(form.winId()));
        if (pings->error()) {
            std::fprintf(stderr, "ping probe: %s\n", pings->error());
            return 1;
        }
    }
#else
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        std::fprintf(stderr, "built without libxcb: the window is not pinged\n");
#endif

    StallProbe probe;
    const auto measure = [&](const char* name, const std::function<void()>& command) {
        QCoreApplication::processEvents();
        QElapsedTimer timer;
#ifdef VERITAN_BENCH_XCB
        if (pings)
            pings->start();
#endif
        probe.start();
        timer.start();
        command();
        const qint64 ms = timer.elapsed();
        const qint64 stall = probe.stop();
        std::printf("command=%s ms=%lld longest_stall_ms=%lld", name, static_cast<long long>(ms),
                    static_cast<long long>(stall));
#ifdef VERITAN_BENCH_XCB
        if (pings) {
            const PingProbe::Figures ping = pings->stop();
            std::printf(" longest_ping_ms=%lld pings=%d", static_cast<long long>(ping.longestMs),
                        ping.pings);
        }
#endif
        std::printf("\n");
        std::fflush(stdout);
    };
    const auto trigger = [&](const char* action) {
        form.findChild<QAction*>(QString::fromLatin1(action))->trigger();
    };
    const auto search = [&](const QString& text) {
        form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(text);
        form.searchList();
        while (form.isSearching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    bool opened = false;
    measure("open", [&] {
        opened = form.commands().openPath(file);
        QCoreApplication::processEvents(); // the rows painted
    });
    if (!opened || form.model().rowCount() == 0)
        return 1;
    measure("search_miss", [&] { search(QStringLiteral("Нигденеттакого")); });
    measure("search_last", [&] { search(args.at(3)); });
    const int rows = form.model().rowCount();
    if (form.list().currentIndex().row() != rows - 1)
        std::fprintf(stderr, "search found row %d of %d\n", form.list().currentIndex().row() + 1,
                     rows);
    measure("stats", [&] { trigger("StatIt"); });
    measure("export", [&] { trigger("Export_to_XML"); });
    form.state().modified = true;
    measure("save", [&] { trigger("SaveIt"); });
    measure("close", [&] { trigger("CloseIt"); });
    return 0;
}
