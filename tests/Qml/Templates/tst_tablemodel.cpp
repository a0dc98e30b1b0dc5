/*
 * Builds a GTableModel from QML text, changes it with JavaScript and compares its cells, row
 * count, signals and warnings with what is expected. load() creates the object and starts
 * collecting engine warnings, run() evaluates a script with the model as scope, and dump()
 * flattens the cells into one string. They share a Fixture, so load() has to succeed before the
 * other two are of use. The data functions feed the table-driven tests, while the remaining slots
 * check what one string cannot show, such as index validity, value types and missing signals.
 */
#include <GTableModel.h>

#include <QtCore/QScopedPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// The table model as QML pages drive it: declared in QML, changed through its invokable
// methods with JavaScript values, read through the item-model interface.
class TestTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operations_data();
    void operations();
    void equalRowsEmitNothing();
    void zeroColumnsKeepRowsButShowNone();
    void signalsOfRowOperations_data();
    void signalsOfRowOperations();
    void indexAndRoles();
    void setDataEmitsForTheCell();

private:
    // The model is declared after the engine, so it is destroyed first, while the engine that
    // created it still exists.
    struct Fixture {
        QQmlEngine engine;
        QScopedPointer<QObject> model;
        // Filled from two places: the engine's warnings signal connected in load(), and script
        // errors that run() adds itself.
        QStringList warnings;
    };
    bool load(Fixture &f, const QString &declaration);
    static QVariant run(Fixture &f, const QString &script);
    static QString dump(GTableModel *model);
};

bool TestTableModel::load(Fixture &f, const QString &declaration)
{
    f.engine.setOutputWarningsToStandardError(false);
    QStringList *warnings = &f.warnings;
    // Connected before the component is created, so warnings raised while the declared rows are
    // applied are caught too.
    connect(&f.engine, &QQmlEngine::warnings, this, [warnings](const QList<QQmlError> &list) {
        for (const QQmlError &e : list)
            *warnings << e.description();
    });
    QQmlComponent component(&f.engine);
    component.setData(QStringLiteral("import QtQml 2.14\nimport TPTemplates 1.0\n%1")
                          .arg(declaration).toUtf8(), QUrl(QStringLiteral("file:///model.qml")));
    f.model.reset(component.create());
    if (!f.model)
        qWarning() << component.errorString();
    // A root object of another type counts as a failure too, so after a true result callers use
    // the cast pointer without a null check.
    return qobject_cast<GTableModel *>(f.model.data()) != nullptr;
}

QVariant TestTableModel::run(Fixture &f, const QString &script)
{
    // With the model as scope object a script can say appendRow(...) or rows = ... without naming
    // it.
    QQmlExpression expression(f.engine.rootContext(), f.model.data(), script);
    const QVariant result = expression.evaluate();
    // Adding the error here makes a script that throws fail a case in operations() that expects no
    // warning.
    if (expression.hasError())
        f.warnings << expression.error().description();
    return result;
}

// Rows as "cell,cell|cell,cell"; a cell without data shows as "-".
QString TestTableModel::dump(GTableModel *model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            // Values are compared as text, so the number 5 and the string '5' look alike in the
            // result. An empty model gives an empty string.
            const QVariant value = model->data(model->index(r, c), QStringLiteral("displays"));
            cells << (value.isValid() ? value.toString() : QStringLiteral("-"));
        }
        rows << cells.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('|'));
}

void TestTableModel::operations_data()
{
    QTest::addColumn<QString>("declaration");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("warning");  // empty: none expected

    const QString two = QStringLiteral("GTableModel { columnCount: 2; rows: [['A', 1], ['B', 2], ['C', 3], ['D', 4]] }");

    QTest::newRow("declared rows") << two << "" << "A,1|B,2|C,3|D,4" << "";
    QTest::newRow("append") << two << "appendRow(['E', 5])" << "A,1|B,2|C,3|D,4|E,5" << "";
    QTest::newRow("append converts number text") << two << "appendRow(['E', '5'])"
                                                 << "A,1|B,2|C,3|D,4|E,5" << "";
    QTest::newRow("append not a number") << two << "appendRow(['E', 'x'])" << "A,1|B,2|C,3|D,4"
                                         << "数据类型无法转成 double";
    // The warning leads with 4, the index the refused row would have had behind rows 0 to 3.
    QTest::newRow("append short row") << two << "appendRow(['E'])" << "A,1|B,2|C,3|D,4"
                                      << "4 该行数据须有:  2 列";
    QTest::newRow("append not an array") << two << "appendRow(5)" << "A,1|B,2|C,3|D,4"
                                         << "需为QJSValue类型";
    QTest::newRow("append map") << two << "appendRow({a: 1})" << "A,1|B,2|C,3|D,4"
                                << "该行数据需为列表";
    QTest::newRow("insert at front") << two << "insertRow(0, ['Z', 0])" << "Z,0|A,1|B,2|C,3|D,4" << "";
    QTest::newRow("insert past end") << two << "insertRow(5, ['Z', 0])" << "A,1|B,2|C,3|D,4"
                                     << "参数不合理";
    // The second argument is the index the row has after the move, not the gap it goes into: A
    // leaves 0 and ends at 2, while B and C move up.
    QTest::newRow("move down") << two << "moveRow(0, 2, 1)" << "B,2|C,3|A,1|D,4" << "";
    QTest::newRow("move up") << two << "moveRow(2, 0, 1)" << "C,3|A,1|B,2|D,4" << "";
    // The third argument is the number of rows: A and B start at 0 and 1 and land at 2 and 3.
    QTest::newRow("move two down") << two << "moveRow(0, 2, 2)" << "C,3|D,4|A,1|B,2" << "";
    QTest::newRow("move beyond end") << two << "moveRow(1, 3, 2)" << "A,1|B,2|C,3|D,4" << "参数不合理";
    QTest::newRow("move onto itself") << two << "moveRow(1, 1)" << "A,1|B,2|C,3|D,4" << "参数不合理";
    QTest::newRow("remove two") << two << "removeRow(1, 2)" << "A,1|D,4" << "";
    // Rows 3 and 4 are asked for and just 3 exists; the request is refused whole, not trimmed.
    QTest::newRow("remove past end") << two << "removeRow(3, 2)" << "A,1|B,2|C,3|D,4" << "参数不合理";
    // setRow() takes 'y' in the number column without a warning, where appendRow() refuses 'x'.
    QTest::newRow("set row unchecked") << two << "setRow(1, ['X', 'y'])" << "A,1|X,y|C,3|D,4" << "";
    QTest::newRow("set row out of range") << two << "setRow(4, ['X', 9])" << "A,1|B,2|C,3|D,4"
                                          << "参数不合理";
    QTest::newRow("get row out of range") << two << "getRow(-1)" << "A,1|B,2|C,3|D,4" << "参数不合理";
    QTest::newRow("clear") << two << "clear()" << "" << "";
    QTest::newRow("rows replaced") << two << "rows = [['P', 7]]" << "P,7" << "";
    // One bad row rejects the whole assignment: the valid ['P', 7] is not kept and the old rows
    // stay.
    QTest::newRow("rows replaced with a bad row") << two << "rows = [['P', 7], ['Q', 'no']]"
                                                  << "A,1|B,2|C,3|D,4" << "数据类型无法转成 double";
    QTest::newRow("rows not an array") << two << "rows = 5" << "A,1|B,2|C,3|D,4"
                                       << "rows类型需为QJSValue,实际为:  int";
    // The column started with whole numbers, yet 2.5 and 0.5 must come back unrounded.
    QTest::newRow("whole numbers then a fraction") << two << "appendRow(['E', '2.5']); appendRow(['F', 0.5])"
                                                   << "A,1|B,2|C,3|D,4|E,2.5|F,0.5" << "";
    QTest::newRow("set data of a cell") << two << "setData(index(1, 0), 'displays', 'b')"
                                        << "A,1|b,2|C,3|D,4" << "";
    QTest::newRow("set data unknown role") << two << "setData(index(1, 0), 'edit', 'b')"
                                           << "A,1|B,2|C,3|D,4" << "";

    // Rows shorter than the column count, stored before the column types existed.
    const QString shortRows = QStringLiteral("GTableModel { rows: [['A', 1, true], ['B']]; columnCount: 3 }");
    // The short row is reported but kept. Its columns 1 and 2 hold no value, which dump() prints
    // as dashes.
    QTest::newRow("short row reads past its end as nothing") << shortRows << "" << "A,1,true|B,-,-" << "1 该行数据须有:  3 列";
    QTest::newRow("set data past the end of a short row")
        << shortRows << "setData(index(1, 2), 'displays', false)" << "A,1,true|B,-,-" << "1 该行数据须有:  3 列";
    // Column 0 exists in ['B'] and can be written; in the case before, column 2 does not, and the
    // row is not grown to reach it.
    QTest::newRow("set data inside a short row")
        << shortRows << "setData(index(1, 0), 'displays', 'b')" << "A,1,true|b,-,-" << "1 该行数据须有:  3 列";

    const QString maps = QStringLiteral("GTableModel { columnCount: 2; rows: [{a: 1, b: 2}, {a: 3, b: 4}] }");
    QTest::newRow("map rows are counted but show nothing") << maps << "" << "-,-|-,-" << "每行数据须有";
    QTest::newRow("set data of a map row") << maps << "setData(index(0, 0), 'displays', 9)" << "-,-|-,-"
                                           << "每行数据须有:  2 列";
    // The warning points at row 2, column 0: the index the new row would take and its first cell.
    QTest::newRow("append to a map model") << maps << "appendRow([1, 2])" << "-,-|-,-"
                                           << "2 行 0 列 数据类型需为";

    const QString empty = QStringLiteral("GTableModel { columnCount: 2; rows: [] }");
    const QString unset = QStringLiteral("GTableModel { columnCount: 2 }");
    QTest::newRow("empty then appended") << empty << "appendRow(['A', 1]); appendRow(['B', 2])"
                                         << "A,1|B,2" << "";
    QTest::newRow("unset then appended") << unset << "appendRow(['A', 1])" << "A,1" << "";
    // The first accepted row settles the column types: after ['A', 1] the second column wants a
    // number, so 'x' is refused.
    QTest::newRow("empty then appended checks types") << empty << "appendRow(['A', 1]); appendRow(['B', 'x'])"
                                                      << "A,1" << "数据类型无法转成 double";
    QTest::newRow("empty then rows") << empty << "rows = [['A', 1], ['B', 2]]" << "A,1|B,2" << "";
    QTest::newRow("empty then rows checked") << empty << "rows = [['A', 1]]; appendRow(['B', 'x'])"
                                             << "A,1" << "数据类型无法转成 double";
    QTest::newRow("empty then short row") << empty << "appendRow(['A'])" << "" << "该行数据须有";
    QTest::newRow("first row not a list") << QStringLiteral("GTableModel { columnCount: 1; rows: [5] }")
                                          << "" << "" << "rows must be an List or Map";
}

void TestTableModel::operations()
{
    QFETCH(QString, declaration);
    QFETCH(QString, script);
    QFETCH(QString, rows);
    QFETCH(QString, warning);

    Fixture f;
    QVERIFY(load(f, declaration));
    auto *model = qobject_cast<GTableModel *>(f.model.data());
    if (!script.isEmpty())
        run(f, script);
    QCOMPARE(dump(model), rows);
    // The expected count comes from the separators: three of them mean four rows. The empty string
    // needs its own branch, or it would count as one row.
    QCOMPARE(model->rowCount(), rows.isEmpty() ? 0 : rows.count(QLatin1Char('|')) + 1);
    QCOMPARE(model->property("rowCount").toInt(), model->rowCount());
    const QString all = f.warnings.join(QLatin1Char('\n'));
    if (warning.isEmpty())
        QVERIFY2(f.warnings.isEmpty(), qPrintable(all));
    else
        QVERIFY2(all.contains(warning), qPrintable(all));
}

void TestTableModel::equalRowsEmitNothing()
{
    Fixture f;
    QVERIFY(load(f, QStringLiteral("GTableModel { columnCount: 2; rows: [['A', 1]] }")));
    QSignalSpy rowsChanged(f.model.data(), SIGNAL(rowsChanged()));
    QSignalSpy reset(f.model.data(), SIGNAL(modelReset()));
    // A new array with equal content: rows are compared by value, so neither signal fires.
    run(f, QStringLiteral("rows = [['A', 1]]"));
    QCOMPARE(rowsChanged.count(), 0);
    QCOMPARE(reset.count(), 0);
    run(f, QStringLiteral("rows = [['A', 2]]"));
    QCOMPARE(rowsChanged.count(), 1);
    QCOMPARE(reset.count(), 1);
}

void TestTableModel::zeroColumnsKeepRowsButShowNone()
{
    Fixture f;
    QVERIFY(load(f, QStringLiteral("GTableModel { rows: [['A', 1], ['B', 2]] }")));
    auto *model = qobject_cast<GTableModel *>(f.model.data());
    // While there are no columns rowCount() reports 0, although rows still returns both stored
    // rows.
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->rows().toList().size(), 2);
    QSignalSpy rowsChanged(model, &GTableModel::rowsChanged);
    QSignalSpy columns(model, &GTableModel::columnCountChanged);
    run(f, QStringLiteral("rows = [['C', 3]]; columnCount = 2"));
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 0);  // fixed once the model is complete
    QCOMPARE(rowsChanged.count(), 0);
    QCOMPARE(columns.count(), 0);
}

void TestTableModel::signalsOfRowOperations_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("signal");
    // 1 where the number of rows changes, 0 where rows merely move or are overwritten.
    QTest::addColumn<int>("rowCountSignals");

    QTest::newRow("append") << "appendRow(['E', 5])" << QByteArray(SIGNAL(rowsInserted(QModelIndex,int,int))) << 1;
    QTest::newRow("remove") << "removeRow(0)" << QByteArray(SIGNAL(rowsRemoved(QModelIndex,int,int))) << 1;
    QTest::newRow("move") << "moveRow(0, 3)" << QByteArray(SIGNAL(rowsMoved(QModelIndex,int,int,QModelIndex,int))) << 0;
    QTest::newRow("set row") << "setRow(0, ['a', 0])" << QByteArray(SIGNAL(dataChanged(QModelIndex,QModelIndex,QVector<int>))) << 0;
    QTest::newRow("clear") << "clear()" << QByteArray(SIGNAL(modelReset())) << 1;
}

void TestTableModel::signalsOfRowOperations()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, signal);
    QFETCH(int, rowCountSignals);

    Fixture f;
    QVERIFY(load(f, QStringLiteral("GTableModel { columnCount: 2; rows: [['A', 1], ['B', 2], ['C', 3], ['D', 4]] }")));
    // Attached after load(), so signals sent during creation are not counted.
    QSignalSpy spy(f.model.data(), signal.constData());
    QSignalSpy rowCount(f.model.data(), SIGNAL(rowCountChanged()));
    run(f, script);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(rowCount.count(), rowCountSignals);
}

void TestTableModel::indexAndRoles()
{
    Fixture f;
    QVERIFY(load(f, QStringLiteral("GTableModel { columnCount: 2; rows: [['A', 1], ['B', 2]] }")));
    auto *model = qobject_cast<GTableModel *>(f.model.data());
    const QHash<int, QByteArray> roles{{0, "displays"}};
    QCOMPARE(model->roleNames(), roles);
    QVERIFY(model->index(1, 1).isValid());
    QVERIFY(!model->index(2, 0).isValid());
    QVERIFY(!model->index(0, 2).isValid());
    QVERIFY(!model->index(-1, 0).isValid());
    // Cells have no children: a valid parent yields no index, no rows and no columns.
    QVERIFY(!model->index(0, 0, model->index(0, 0)).isValid());
    QCOMPARE(model->rowCount(model->index(0, 0)), 0);
    QCOMPARE(model->columnCount(model->index(0, 0)), 0);
    // The role is not consulted: every role reads the cell.
    QCOMPARE(model->data(model->index(1, 0), Qt::EditRole).toString(), QStringLiteral("B"));
    // The overload taking a name does check it: the role is "displays", and "display" finds
    // nothing.
    QVERIFY(!model->data(model->index(1, 0), QStringLiteral("display")).isValid());
    QCOMPARE(run(f, QStringLiteral("getRow(1)[1]")).toInt(), 2);
}

void TestTableModel::setDataEmitsForTheCell()
{
    Fixture f;
    QVERIFY(load(f, QStringLiteral("GTableModel { columnCount: 2; rows: [['A', 1], ['B', 2]] }")));
    auto *model = qobject_cast<GTableModel *>(f.model.data());
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QVERIFY(run(f, QStringLiteral("setData(index(1, 1), 'displays', 7.5)")).toBool());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex(), model->index(1, 1));
    QCOMPARE(changed.first().at(1).toModelIndex(), model->index(1, 1));
    // The role list holds 0, the number roleNames() gives to displays.
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>{0});
    // The value is stored as given, not as its text.
    QCOMPARE(model->data(model->index(1, 1), 0).userType(), int(QMetaType::Double));
    // Row 5 does not exist, so setData() returns false and the count below stays at 1.
    QVERIFY(!run(f, QStringLiteral("setData(index(5, 1), 'displays', 1)")).toBool());
    QCOMPARE(changed.count(), 1);
}

// Q_OBJECT is used inside this .cpp, so moc's output has to be included below, after the class.
QTEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
