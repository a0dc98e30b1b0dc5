/*
 * Abstract session service: calls query or change the user mode and its passwords, while two
 * signals tell Qt receivers of login and logout.
 */
#pragma once

#include <TarvixBusiness/Types.h>

#include <QObject>

#include <string>

namespace TarvixBusiness {

// The user service (also service 30).  Passwords are UTF-8 and never logged.
class IUser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IUser() override = default;

    virtual int currentMode() = 0;                                    // 1..4
    // Zero is success here, so the result must not be tested like the bool of verifyPassword.
    virtual int login(int& mode, std::string password) = 0;           // 0 = ok
    virtual int logout() = 0;
    virtual int changePassword(int& mode, std::string newPassword) = 0;
    virtual bool verifyPassword(int mode, std::string password) = 0;
    virtual int readStoredPassword(StoredPasswordRecord* out) = 0;    // 0 = filled
    virtual int enableDeveloperDebug(int& on) = 0;

signals:
    void sigLogin(int mode);
    void sigLogOut();
};

} // namespace TarvixBusiness
