#pragma once

// The point editor's table in the running shell, as the shell suites of the project library
// reach it: a row tapped where it is drawn, a row's values, and a robot point file opened.

#include <ShellTestKit.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <QtTest>

namespace PointTableInShell {

// Row `row` of a point table in the table's own coordinates: below the 40-pixel header.
inline QPointF rowAt(int row) { return QPointF(40, 40 + 40 * row + 20); }

// Row `row` selected as the operator taps it: once, where the table has been drawn.  A tap
// that selects nothing (an overlay or a tip that took it) is a failure.
inline bool selectRow(QQuickItem *table, int row)
{
    if (!ShellTest::settle(table))
        return false;
    QTest::mouseMove(ShellTest::window(), table->mapToScene(rowAt(row)).toPoint());
    if (!ShellTest::tapAt(table, rowAt(row)))
        return false;
    if (QTest::qWaitFor([&] { return table->property("selectRow").toInt() == row; }, 10000))
        return true;
    qWarning("the tap on row %d selected nothing (selected row: %d)", row, table->property("selectRow").toInt());
    return false;
}

// 操作 on a point page's tool bar, then the menu's entry `text` once it shows.
inline bool tapOperateEntry(QQuickItem *page, const QString &text)
{
    using namespace ShellTest;
    QQuickItem *entry = nullptr;
    return tap(itemIn(page, QStringLiteral("pointOperateButton")))
           && QTest::qWaitFor([&] { return shown(entry = item(QStringLiteral("menuItem_") + text)); }, 10000)
           && tap(entry);
}

inline QVariantMap rowOf(QQuickItem *page, int row)
{
    QVariant out;
    QMetaObject::invokeMethod(page->property("tableModel").value<QObject *>(), "getRow", Q_RETURN_ARG(QVariant, out),
                              Q_ARG(int, row));
    return out.toMap();
}

// Opens a robot point file as 查看 does; the page once its table stands with `rows` rows and
// the waiting box has closed.
inline QQuickItem *openPointFile(const QString &name, int rows)
{
    using namespace ShellTest;
    QMetaObject::invokeMethod(proxy("m_projectDetails"), "openRPosView", Q_ARG(QString, name));
    QQuickItem *page = nullptr;
    if (!QTest::qWaitFor([&] { return shown(page = item("robotPointEditorPage")); }, 20000)
        || !QTest::qWaitFor([&] { return page->property("rowCount").toInt() == rows; }, 20000)
        || !QTest::qWaitFor([] { return !shown(item("waiting")) && !item("waiting")->property("isOpened").toBool(); },
                            30000))
        return nullptr;
    return page;
}

} // namespace PointTableInShell
