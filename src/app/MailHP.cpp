// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailHP.h"

#include <QDesktopServices>
#include <QUrl>

namespace pendrel {

TMailAndHP::TMailAndHP(QObject* Owner) : QObject(Owner) {}

void TMailAndHP::GoHomePage() {
    open(m_homePageAddress);
}

void TMailAndHP::SendMail() {
    open(QStringLiteral("mailto:") + m_mailAddress);
}

void TMailAndHP::open(const QString& target) {
    // A desktop without a program for the scheme refuses quietly; the caller
    // may read Succeeded, and nothing is shown to the user.
    m_succeeded = QDesktopServices::openUrl(QUrl(target));
}

} // namespace pendrel
