#pragma once

// What assistive technology is told while a test runs: every accessibility event the
// widgets send. Qt sends them only through the platform's accessibility bridge, that is
// on a display with the AT-SPI bus: offscreen a test checks active() and skips. The
// tests of a suite named "...Events" also run there (tests/CMakeLists.txt).

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace fixtures {

class AccessEvents {
public:
    struct Event {
        QPointer<QObject> object;
        QAccessible::Event type;
        int child;
        QString value; // the new value of a value change, else empty
    };

    AccessEvents()
    {
        QElapsedTimer wait;
        wait.start();
        while (!QAccessible::isActive() && QGuiApplication::platformName() != QLatin1String("offscreen")
               && wait.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        m_active = QAccessible::isActive();
        list().clear();
        if (m_active)
            m_previous = QAccessible::installUpdateHandler(&AccessEvents::record);
    }
    ~AccessEvents()
    {
        if (m_active)
            QAccessible::installUpdateHandler(m_previous);
        list().clear();
    }
    AccessEvents(const AccessEvents &) = delete;
    AccessEvents &operator=(const AccessEvents &) = delete;

    // False where no bridge sends events (offscreen): the test skips.
    bool active() const { return m_active; }
    const std::vector<Event> &events() const { return list(); }
    void clear() { list().clear(); }
    // Events of this kind sent for the object.
    int count(const QObject *object, QAccessible::Event type) const
    {
        return int(std::count_if(list().begin(), list().end(),
                                 [&](const Event &e) { return e.object == object && e.type == type; }));
    }
    // Events of this kind sent for any object.
    int count(QAccessible::Event type) const
    {
        return int(std::count_if(list().begin(), list().end(), [&](const Event &e) { return e.type == type; }));
    }
    // The objects that took the focus, in order.
    std::vector<QObject *> focused() const
    {
        std::vector<QObject *> out;
        for (const Event &e : list())
            if (e.type == QAccessible::Focus)
                out.push_back(e.object);
        return out;
    }

    // The text a window announces at the moment: the name of its shown notification.
    static QString announced(const QWidget *window)
    {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            if (w->isVisible() && iface && iface->role() == QAccessible::Notification)
                return iface->text(QAccessible::Name);
        }
        return QString();
    }

private:
    static std::vector<Event> &list()
    {
        static std::vector<Event> events;
        return events;
    }
    static void record(QAccessibleEvent *e)
    {
        QString value;
        if (e->type() == QAccessible::ValueChanged)
            value = static_cast<QAccessibleValueChangeEvent *>(e)->value().toString();
        list().push_back({e->object(), e->type(), e->child(), value});
    }

    QAccessible::UpdateHandler m_previous = nullptr;
    bool m_active = false;
};

} // namespace fixtures
