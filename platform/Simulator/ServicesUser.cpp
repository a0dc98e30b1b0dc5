// The user, language and project services.

#include "ServiceCall_p.h"
#include "Services_p.h"

#include <QThread>

#include <algorithm>
#include <cstring>

namespace sim {

// --- IUser -------------------------------------------------------------------------------

int User::currentMode()
{
    return query<int>("IUser::currentMode", Service_User, 0,
                      [](const State& s) { return s.userMode; });
}

int User::login(int& mode, std::string password)
{
    // The mode is copied because the posted signal uses it later, when the caller's variable
    // behind the reference may be gone. The password goes into the call's argument text as
    // asterisks.
    const int m = mode;
    const int code = core().run<int>("IUser::login", joinArgs({arg(m), "***"}), Service_User, false,
                                     Refused, [&] {
        int result = 0;
        // The flag is up only around the update that writes the mode, and is lowered again before
        // the signal is posted. logout follows the same order.
        t_userModeByService = true;
        core().update([&](State& s) {
            // Every refusal returns before userMode is written, so a failed login keeps the
            // present mode.
            if (m < UserMode_Customer || m > UserMode_Factory) {
                result = Refused;
                return;
            }
            auto it = s.passwords.find(m);
            const std::string expected = it == s.passwords.end() ? std::string() : it->second;
            // Customer mode is entered without a password, as verifyPassword also has it.
            if (m != UserMode_Customer && password != expected) {
                result = Refused;
                return;
            }
            s.userMode = m;
        });
        t_userModeByService = false;
        return result;
    });
    // The signal is posted through Core instead of being emitted from here, and only after
    // success; a refused login sends none.
    if (code == 0) {
        User* self = this;
        core().post("IUser::sigLogin", [self, m] { emit self->sigLogin(m); });
    }
    return code;
}

int User::logout()
{
    const int code = core().run<int>("IUser::logout", {}, Service_User, false, Refused, [] {
        // There is no separate logged-out state: logging out means going back to customer mode.
        t_userModeByService = true;
        core().update([](State& s) { s.userMode = UserMode_Customer; });
        t_userModeByService = false;
        return 0;
    });
    if (code == 0) {
        User* self = this;
        core().post("IUser::sigLogOut", [self] { emit self->sigLogOut(); });
    }
    return code;
}

int User::changePassword(int& mode, std::string newPassword)
{
    const int m = mode;
    return core().run<int>("IUser::changePassword", joinArgs({arg(m), "***"}), Service_User, false,
                           Refused, [&] {
        // Customer mode is left out because its password is never compared. Six characters are
        // accepted and seven refused, which matches the six bytes readStoredPassword copies.
        if (m < UserMode_Editor || m > UserMode_Factory || newPassword.size() > 6)
            return int(Refused);
        core().update([&](State& s) { s.passwords[m] = newPassword; });
        return 0;
    });
}

bool User::verifyPassword(int mode, std::string password)
{
    return core().run<bool>("IUser::verifyPassword", joinArgs({arg(mode), "***"}), Service_User,
                            false, false, [&] {
        // A pure check: neither the user mode nor any signal is touched, unlike login.
        const State s = core().snapshot();
        if (mode == UserMode_Customer)
            return true;
        auto it = s.passwords.find(mode);
        return (it == s.passwords.end() ? std::string() : it->second) == password;
    });
}

int User::readStoredPassword(StoredPasswordRecord* out)
{
    return core().run<int>("IUser::readStoredPassword", {}, Service_User, false, Refused, [out] {
        if (!out)
            return int(Malformed);
        // The controller keeps one recoverable password, the administrator's, and hands it
        // out whatever mode the pendant is in (the operator who forgot it is in customer mode).
        const State s = core().snapshot();
        auto it = s.passwords.find(TarvixBusiness::UserMode_Administrator);
        const std::string text = it == s.passwords.end() ? std::string() : it->second;
        // Cleared first, so a shorter text is followed by zero bytes. memcpy adds no terminator of
        // its own, and at most six characters are taken.
        std::memset(out->password, 0, sizeof out->password);
        std::memcpy(out->password, text.data(), std::min<std::size_t>(text.size(), 6));
        out->mode = TarvixBusiness::UserMode_Administrator;
        return 0;
    });
}

int User::enableDeveloperDebug(int& on)
{
    const int v = on;
    return core().run<int>("IUser::enableDeveloperDebug", arg(v), Service_User, false, Refused, [v] {
        core().update([v](State& s) { s.developerDebug = v; });
        return 0;
    });
}

// --- ILanguage ---------------------------------------------------------------------------

bool LanguageService::isReady()
{
    return query<bool>("ILanguage::isReady", -1, false,
                       [](const State& s) { return s.languageReady; });
}

void LanguageService::getLanguageInfo(LanguageInfo* out)
{
    // With no return value to carry a failure, this method uses enter directly and looks at the
    // outcome itself. On failure the caller's record stays unchanged.
    const Outcome o = core().enter("ILanguage::getLanguageInfo", {}, -1, false);
    if (o.fail || !out)
        return;
    const State s = core().snapshot();
    out->text1 = "language";
    out->text2 = s.languageCode;
    out->languageChosen = s.languageChosen;
    out->all.clear();
    // The name starts empty and is filled in by the loop. A current code that is not in the list
    // is thus still reported, without a display name.
    out->current = {s.languageCode, {}};
    for (const Language& l : s.languages) {
        out->all[l.code] = {l.code, l.displayName};
        if (l.code == s.languageCode)
            out->current.displayName = l.displayName;
    }
}

bool LanguageService::switchLanguage(std::string code)
{
    return core().run<bool>("ILanguage::switchLanguage", arg(code), -1, false, false, [&] {
        bool ok = false;
        core().update([&](State& s) {
            const bool known = std::any_of(s.languages.begin(), s.languages.end(),
                                           [&](const Language& l) { return l.code == code; });
            // Both conditions must hold: the code is in the list, and the state lets switches
            // succeed. Otherwise the language and languageChosen stay as they were.
            ok = known && s.languageSwitchSucceeds;
            if (ok) {
                s.languageCode = code;
                s.languageChosen = true;
            }
        });
        return ok;
    });
}

} // namespace sim
