#pragma once

// The shell's context objects that pages call, for the suites that run a page without the
// main window: the translator "TR" (qtr), the operation log "_log" (recordOperation), the
// tips "_globalTipPopup" (addGlobalTipPopup, raiseTip, withdraw), the message bar "_printInfo"
// (outputWarning)
// and the layout configuration "Cfg" (get).  Texts come back untranslated; what a page
// asked to record, tip or warn is kept for the case to look at.
//
// Link PendaraShellStandIn.  A suite keeps one and publishes it under the names its pages
// call (or a subclass with the suite's own answers):
//
//     ShellStandIn m_shell;
//     m_shell.publish(engine, {"TR", "_log", "_globalTipPopup", "Cfg"});
//     QVERIFY(m_shell.tips.contains("..."));

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <initializer_list>

class QQmlEngine;

class ShellStandIn : public QObject
{
    Q_OBJECT
public:
    QStringList operations;   // recordOperation
    QStringList tips;         // addGlobalTipPopup, raiseTip
    QStringList warnings;     // outputWarning
    QStringList withdrawn;    // the operations' keys given to withdraw

    // This object as the engine's root-context property of every name.
    void publish(QQmlEngine *engine, std::initializer_list<const char *> names);
    // What the page was told to show, tips and warnings alike.
    QStringList shown() const { return tips + warnings; }
    void clear();

    Q_INVOKABLE QString qtr(const QString &text) { return text; }
    Q_INVOKABLE void recordOperation(const QString &text) { operations << text; }
    Q_INVOKABLE void addGlobalTipPopup(int, int, const QString &text) { tips << text; }
    Q_INVOKABLE void raiseTip(int, int, const QString &text, const QString &) { tips << text; }
    Q_INVOKABLE void withdraw(const QString &key) { withdrawn << key; }
    Q_INVOKABLE void outputWarning(const QString &text, const QString & = QString()) { warnings << text; }
    // A layout value of the configuration; none here, a subclass gives what its pages need.
    Q_INVOKABLE virtual QVariant get(const QString &group, const QString &name);
};
