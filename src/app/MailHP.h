// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

namespace pendrel {

// Opens a web page in the desktop's browser, or starts a mail message in its
// mail program. The address is handed to the desktop as a URL, never to a
// shell, so no character in it can start anything but the program the desktop
// has registered for its scheme.
class TMailAndHP : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString MailAddress READ MailAddress WRITE setMailAddress)
    Q_PROPERTY(QString HomePageAddress READ HomePageAddress WRITE setHomePageAddress)
    Q_PROPERTY(bool Succeeded READ Succeeded)
public:
    explicit TMailAndHP(QObject* Owner = nullptr);

    QString MailAddress() const { return m_mailAddress; }
    void setMailAddress(const QString& address) { m_mailAddress = address; }
    QString HomePageAddress() const { return m_homePageAddress; }
    void setHomePageAddress(const QString& address) { m_homePageAddress = address; }
    // Whether the desktop accepted the last GoHomePage or SendMail. It only
    // starts the program; a page that never loads still counts as accepted.
    bool Succeeded() const { return m_succeeded; }

    void GoHomePage();
    // "mailto:" followed by MailAddress; an empty address opens a blank message.
    void SendMail();

private:
    void open(const QString& target);

    QString m_mailAddress;
    QString m_homePageAddress = QStringLiteral("http://");
    bool m_succeeded = false;
};

} // namespace pendrel
