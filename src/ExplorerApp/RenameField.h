#pragma once

#include <functional>
#include <optional>

#include <QLineEdit>
#include <QPointer>

class QLabel;

namespace qv::explorerapp {

/// The editable name of an item renamed in place (the details table, the icon grid, the folder tree), and the
/// menu-safe field of the command menus. While it has the keyboard, a key without Control or Meta types into it
/// instead of firing a menu shortcut bound to that key; Control and Meta shortcuts still fire.
class RenameField : public QLineEdit {
    Q_OBJECT
public:
    using Beep = std::function<void()>;

    explicit RenameField(QWidget* parent = nullptr);
    ~RenameField() override;

    /// The length of the part selected when a rename begins: the whole name of a folder; of any other item the
    /// text before its last ".", unless that dot is the first character or there is none. UTF-16 units.
    static qsizetype stemLength(const QString& name, bool isFolder);

    /// Shows `name` whole and selects its stem.
    void beginEditing(const QString& name, bool isFolder);
    /// Whether the typed name may be committed. A refused name beeps and shows the reason beside the field (and as
    /// its tooltip), which keeps editing; an accepted one removes that reason.
    /// The reason is a label beside the field (outside any item view the field lies in), named after the field with
    /// ".refusal", whose text is also its accessible name; it follows the field and leaves with an accepted name,
    /// Escape or the field.
    bool acceptName();
    /// Names already used by another item, refused here as early as the validator's; the runner still refuses
    /// them on disk, where another program may have taken the name meanwhile.
    void setNameTaken(std::function<bool(const QString&)> isTaken) { m_isTaken = std::move(isTaken); }
    /// Tests replace the system beep.
    void setBeep(Beep beep) { m_beep = std::move(beep); }
    /// The owner goes while a name is edited: the keyboard leaving the field afterwards (its window closing) neither
    /// checks the name with the owner's callbacks nor commits it.
    void abandon();

Q_SIGNALS:
    /// Return, or the keyboard leaving the field, with a name that may be committed.
    void committed(const QString& name);
    /// Escape: the item keeps its name.
    void cancelled();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void finish(bool cancel);
    void showRefusal(const QString& text);
    void clearRefusal();
    void placeRefusal();

    Beep m_beep;
    std::function<bool(const QString&)> m_isTaken;
    bool m_isEditing = false;
    QPointer<QLabel> m_refusal;
};

}  // namespace qv::explorerapp
