#include "Energy/PowerHelperApprovalDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::energy {

namespace {

template <class W>
W* named(W* widget, const QString& id, const QString& accessibleName)
{
    widget->setObjectName(id);
    widget->setAccessibleName(accessibleName);
    return widget;
}

}  // namespace

PowerHelperApprovalDialog::PowerHelperApprovalDialog(const QString& command, QWidget* parent) : QDialog(parent)
{
    const QString title = L::string(QStringLiteral("energy.approval.title"));
    named<QDialog>(this, QStringLiteral("energy.approval"), title);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    const QString message = L::string(QStringLiteral("energy.approval.message"));
    auto* text = named(new QLabel(message, this), QStringLiteral("energy.approval.message"), message);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* commandLine = named(new QLineEdit(command, this), QStringLiteral("energy.approval.command"),
                              L::string(QStringLiteral("energy.approval.command")));
    commandLine->setReadOnly(true);
    layout->addWidget(commandLine);
    m_error = named(new QLabel(this), QStringLiteral("energy.approval.error"), QString());
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: red"));
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QDialogButtonBox(this);
    const QString allow = L::string(QStringLiteral("energy.approval.allow"));
    m_allow = named(buttons->addButton(allow, QDialogButtonBox::AcceptRole), QStringLiteral("energy.approval.allow"),
                    allow);
    const QString close = L::string(QStringLiteral("energy.approval.close"));
    auto* closeButton =
        named(buttons->addButton(close, QDialogButtonBox::RejectRole), QStringLiteral("energy.approval.close"), close);
    layout->addWidget(buttons);
    connect(m_allow, &QPushButton::clicked, this, [this] {
        m_allow->setEnabled(false);
        m_error->hide();
        Q_EMIT allowRequested();
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void PowerHelperApprovalDialog::approvalFinished(const QString& error)
{
    m_allow->setEnabled(true);
    if (error.isEmpty()) {
        accept();
        return;
    }
    const QString text = L::string(QStringLiteral("energy.approval.failed")).arg(error);
    m_error->setText(text);
    m_error->setAccessibleName(text);
    m_error->show();
}

}  // namespace qv::energy

#include "moc_PowerHelperApprovalDialog.cpp"
