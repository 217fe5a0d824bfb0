#pragma once

// The accessibility bus as a journey test reads it: AT-SPI 2 over D-Bus, spoken with QtDBus. Qt's bridge publishes
// no object name or accessible id, so widgets are found by their accessible name and role.

#include <functional>
#include <memory>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "QuorvelleCore/Foundation/FunctionRef.h"

namespace qv::test {

/// AT-SPI's states, numbered as the bits of `GetState`'s words.
enum class AccessibleState : quint32 {
    active = 1,
    armed,
    busy,
    checked,
    collapsed,
    defunct,
    editable,
    enabled,
    expandable,
    expanded,
    focusable,
    focused,
    hasTooltip,
    horizontal,
    iconified,
    modal,
    multiLine,
    multiselectable,
    opaque,
    pressed,
    resizable,
    selectable,
    selected,
    sensitive,
    showing,
    singleLine,
    stale,
    transient,
    vertical,
    visible,
    managesDescendants,
    indeterminate,
    required,
    truncated,
    animated,
    invalidEntry,
    supportsAutocompletion,
    selectableText,
    isDefault,
    visited,
    checkable,
    hasPopup,
    readOnly,
};

/// One object of a program on the accessibility bus. Every read asks the program (a blocking call, bounded); an
/// object that went away reads as empty. A null object (not found) reads as empty too.
class Accessible {
public:
    Accessible() = default;
    Accessible(QDBusConnection bus, QString service, QString path);

    bool isNull() const { return m_service.isEmpty(); }
    explicit operator bool() const { return !isNull(); }
    QString service() const { return m_service; }
    QString path() const { return m_path; }
    bool operator==(const Accessible& other) const { return m_service == other.m_service && m_path == other.m_path; }

    QString name() const;
    QString description() const;
    /// AT-SPI's role name: "frame", "push button", "text", "tree", "tree item", "menu item", "page tab", ...
    QString role() const;
    QList<AccessibleState> states() const;
    bool has(AccessibleState state) const;
    /// In screen pixels; empty when the object has no place on screen.
    QRect extents() const;
    QPoint center() const { return extents().center(); }
    /// The whole text of a text object (a field, a label that shows text); empty for others.
    QString text() const;
    /// Of a text object: where its caret stands and how many characters it holds (none for others), read without
    /// copying the text.
    std::optional<int> caretOffset() const;
    std::optional<int> characterCount() const;
    /// The offset of the character nearest a screen point; none when the point is by no character.
    std::optional<int> offsetAtPoint(QPoint at) const;
    /// The current value of a value object (a slider, a progress bar); none for others.
    std::optional<double> value() const;
    QList<Accessible> children() const;
    Accessible parent() const;
    /// The names of the object's actions ("Press", "Toggle", "SetFocus", ...).
    QStringList actions() const;
    /// Runs the named action; false when it has none of that name or the program refused.
    bool doAction(const QString& action) const;

    /// The first object below this one, depth first, for which `matches` holds; null when none.
    Accessible find(FunctionRef<bool(const Accessible&)> matches) const;
    /// The first object below this one with that role and name.
    Accessible find(const QString& role, const QString& name) const;
    /// Every object below this one for which `matches` holds, depth first.
    QList<Accessible> findAll(FunctionRef<bool(const Accessible&)> matches) const;
    /// The subtree as indented "role 'name' [states] place" lines, for a failing test's message; an object that
    /// does not show is listed without its contents.
    QString describe(int depth = 12) const;

private:
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {}) const;
    QVariant property(const QString& interface, const QString& name) const;
    void describeInto(QString& out, int indent, int depth) const;

    QDBusConnection m_bus{QString()};
    QString m_service;
    QString m_path;
};

/// The names of the objects of `role` shown below `root`, left to right as they stand on the screen (the page tabs
/// of a tab bar, for instance).
QStringList shownLeftToRight(const Accessible& root, const QString& role);

/// The test's connection to the accessibility bus of its session bus (asked of `org.a11y.Bus`, which D-Bus
/// activates), with every object, window and focus event registered, so that Qt's bridge sends them.
class AccessibilityBus final : public QObject {
    Q_OBJECT

public:
    /// None, with the reason in `problem`, when the session bus has no accessibility bus to give.
    static std::unique_ptr<AccessibilityBus> open(QString* problem);
    ~AccessibilityBus() override;

    QString address() const { return m_address; }
    QDBusConnection connection() const { return m_bus; }
    /// The registry's root, whose children are the registered programs.
    Accessible desktop() const;
    /// The registered program of that process; null until it registered.
    Accessible application(qint64 pid) const;
    /// Events seen so far; a wait re-reads what it waits for after each.
    quint64 eventCount() const { return m_events; }

Q_SIGNALS:
    /// Any event of any program, or a program joining or leaving the bus.
    void event(const QString& kind, const QString& path);

private Q_SLOTS:
    void onEvent(const QDBusMessage& message);

private:
    AccessibilityBus(QString address, QDBusConnection bus);

    QString m_address;
    QDBusConnection m_bus;
    quint64 m_events = 0;
};

}  // namespace qv::test
