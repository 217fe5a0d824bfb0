#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace qv::explorerapp {

class PropertiesModel;

/// The catalogue of folder icons as a popup under the change-icon button: fourteen drawn icons in rows of five,
/// "choose an image" and "restore". Each action closes the popup (the model's `showsIconPicker` goes false) and
/// only then calls the model's callback.
class FolderIconPicker final : public QFrame {
    Q_OBJECT

public:
    static constexpr int columns = 5;

    explicit FolderIconPicker(PropertiesModel& model, QWidget* parent = nullptr);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    PropertiesModel& m_model;
};

/// The content of a properties window: the General, Details and Customize tabs over the model. It reads the
/// model, follows its changes, writes only `showsIconPicker`, `isHidden` and `isLocked`, and hands every other
/// action to the model's callbacks; it does no disk work. Rows whose value is empty are absent, and the Details and
/// Customize tabs are there only while the model offers them.
class PropertiesView final : public QWidget {
    Q_OBJECT

public:
    explicit PropertiesView(PropertiesModel& model, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    /// What the content needs, at least the view's minimum width.
    QSize sizeHint() const override;
    FolderIconPicker* iconPicker() const { return m_picker; }

    /// The first entry of the template picker: the template in force from a folder above, or the default.
    static QString noTemplateTitle(const PropertiesModel& model);

private:
    struct ValueRow {
        QWidget* row = nullptr;
        QLabel* value = nullptr;
    };

    QWidget* buildGeneral();
    QWidget* buildDetails();
    QWidget* buildCustomize();
    ValueRow addValueRow(QVBoxLayout* layout, const QString& key, const QString& name, bool wraps);
    void refresh();
    void refreshDetails();
    void refreshCustomize();
    void showPicker(bool shown);

    PropertiesModel& m_model;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_failure = nullptr;
    QList<ValueRow> m_rows;
    QWidget* m_defaultAppRow = nullptr;
    QLabel* m_defaultApp = nullptr;
    QPushButton* m_changeApp = nullptr;
    QWidget* m_attributesRow = nullptr;
    QCheckBox* m_readOnly = nullptr;
    QCheckBox* m_hidden = nullptr;
    QVBoxLayout* m_detailsLayout = nullptr;
    QList<QWidget*> m_detailRows;
    QLabel* m_noDetails = nullptr;
    QLabel* m_detailsFailure = nullptr;
    QComboBox* m_templatePicker = nullptr;
    QCheckBox* m_applyToSubfolders = nullptr;
    QPushButton* m_restoreDefault = nullptr;
    QWidget* m_walkRow = nullptr;
    QLabel* m_walkText = nullptr;
    QProgressBar* m_spinner = nullptr;
    QPushButton* m_cancelWalk = nullptr;
    QWidget* m_reportRow = nullptr;
    QLabel* m_report = nullptr;
    QWidget* m_iconRow = nullptr;
    QPushButton* m_changeIcon = nullptr;
    FolderIconPicker* m_picker = nullptr;
};

}  // namespace qv::explorerapp
