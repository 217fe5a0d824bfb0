#include "QuorvelleUI/ForceTerminateConfirmation.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::ui {

namespace {

void showConfirmation(const QString& appDisplayName, const ForceTerminateConfirmation::Completion& completion)
{
    QMessageBox box(QMessageBox::Warning, L::string(QStringLiteral("thumbnail.forceTerminate.title")),
                    L::string(QStringLiteral("thumbnail.forceTerminate.title")));
    box.setObjectName(QStringLiteral("forceTerminateConfirmation"));
    box.setAccessibleName(L::string(QStringLiteral("thumbnail.forceTerminate.title")));
    box.setInformativeText(L::string(QStringLiteral("thumbnail.forceTerminate.message")).arg(appDisplayName));
    QPushButton* confirm =
        box.addButton(L::string(QStringLiteral("thumbnail.forceTerminate.confirm")), QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("forceTerminateConfirm"));
    confirm->setAccessibleName(confirm->text());
    QPushButton* cancel = box.addButton(L::string(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("forceTerminateCancel"));
    cancel->setAccessibleName(cancel->text());
    box.setDefaultButton(confirm);
    box.setEscapeButton(cancel);
    // The agent has no window of its own in front: bring the box to the user.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    if (completion)
        completion(box.clickedButton() == confirm);
}

}  // namespace

ForceTerminateConfirmation::Function ForceTerminateConfirmation::system = [](const QString& appDisplayName,
                                                                             Completion completion) {
    QMetaObject::invokeMethod(
        qApp, [appDisplayName, completion = std::move(completion)] { showConfirmation(appDisplayName, completion); },
        Qt::QueuedConnection);
};

}  // namespace qv::ui
