/*
 * Runs three workloads on two table models under Qt Test: replacing all rows, reading every cell
 * and appending rows one by one. Each test is driven by a "kind" string, which create() turns into
 * a model built from QML and rows() into a script array in the form that model takes. Both use the
 * one engine of the class, so its import path is set in initTestCase() before any test creates a
 * model. Rows are handed over through the "rows" property or the appendRow method by name, because
 * the tests know the models only as QAbstractItemModel.
 */
#include "LoadAverage.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QScopedPointer>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>

// 10,000 rows of 8 columns in GTableModel and in Qt's labs TableModel, each with its own
// row form (lists of cells against objects of named columns).
class BenchTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { bench::printLoadAverage("after"); }
    void setRows_data();
    void setRows();
    void readAllCells_data();
    void readAllCells();
    void appendRows_data();
    void appendRows();

private:
    QAbstractItemModel *create(const QString &kind);
    QJSValue rows(const QString &kind, int count, int offset = 0);

    QQmlEngine m_engine;
    QList<QObject *> m_models;
};

static const int Rows = 10000;
static const int Columns = 8;

void BenchTableModel::initTestCase()
{
    m_engine.addImportPath(QStringLiteral(PENDARA_QML_DIR));
    bench::printLoadAverage("before");
}

// Any kind other than GTableModel gives the labs model. Its columns are named c0 to c7, and these
// names must match the object keys written in rows().
QAbstractItemModel *BenchTableModel::create(const QString &kind)
{
    QString qml;
    if (kind == QLatin1String("GTableModel")) {
        qml = QStringLiteral("import TPTemplates 1.0\nGTableModel { columnCount: %1 }").arg(Columns);
    } else {
        QString columns;
        for (int c = 0; c < Columns; ++c)
            columns += QStringLiteral("TableModelColumn { display: 'c%1' }\n").arg(c);
        qml = QStringLiteral("import Qt.labs.qmlmodels 1.0\nTableModel {\n%1}").arg(columns);
    }
    QQmlComponent component(&m_engine);
    component.setData(qml.toUtf8(), QUrl());
    QObject *object = component.create();
    if (!object)
        qFatal("%s", qPrintable(component.errorString()));
    m_models << object;
    return qobject_cast<QAbstractItemModel *>(object);
}

// Builds the rows inside the script engine. The offset shifts the numbering: count 2 with offset 1
// gives name1 and name2. The eight cells are written out in the script, so a change of Columns
// needs a change there too.
QJSValue BenchTableModel::rows(const QString &kind, int count, int offset)
{
    const bool lists = kind == QLatin1String("GTableModel");
    const QString script = QStringLiteral(
        "(function(n, lists, o) { var rows = [];"
        " for (var r = o; r < n + o; ++r) {"
        "  if (lists) rows.push(['name' + r, r, r * 0.5, true, 'a', 'b', r + 1, 'c']);"
        "  else rows.push({c0: 'name' + r, c1: r, c2: r * 0.5, c3: true, c4: 'a', c5: 'b', c6: r + 1, c7: 'c'});"
        " } return rows; })");
    // evaluate() yields the function itself; call() then runs it with n, lists and o.
    return m_engine.evaluate(script).call({QJSValue(count), QJSValue(lists), QJSValue(offset)});
}

void BenchTableModel::setRows_data()
{
    // The name given to newRow() only labels the output; the QString value is what selects the
    // model.
    QTest::addColumn<QString>("kind");
    QTest::newRow("GTableModel") << QStringLiteral("GTableModel");
    QTest::newRow("labs TableModel") << QStringLiteral("TableModel");
}

void BenchTableModel::setRows()
{
    QFETCH(QString, kind);
    QAbstractItemModel *model = create(kind);
    const QJSValue first = rows(kind, Rows);
    const QJSValue second = rows(kind, Rows, 1);  // differs, so every assignment applies
    // The first pass assigns second, the next one first, and so on. Both have the same number of
    // rows, so the check below holds whichever came last.
    bool flip = false;
    QBENCHMARK {
        model->setProperty("rows", QVariant::fromValue(flip ? first : second));
        flip = !flip;
    }
    QCOMPARE(model->rowCount(), Rows);
}

void BenchTableModel::readAllCells_data()
{
    setRows_data();
}

void BenchTableModel::readAllCells()
{
    QFETCH(QString, kind);
    QAbstractItemModel *model = create(kind);
    model->setProperty("rows", QVariant::fromValue(rows(kind, Rows)));
    QCOMPARE(model->rowCount(), Rows);
    // roleNames() maps numbers to names, so key() searches it backwards. The two models name their
    // cell role differently.
    const int role = model->roleNames().key(kind == QLatin1String("GTableModel") ? "displays" : "display");
    int valid = 0;
    // The body may run many times, so the counter restarts in each pass; one full pass must reach
    // 10000 * 8 = 80000.
    QBENCHMARK {
        valid = 0;
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns; ++c)
                valid += model->data(model->index(r, c), role).isValid() ? 1 : 0;
        }
    }
    QCOMPARE(valid, Rows * Columns);
}

void BenchTableModel::appendRows_data()
{
    setRows_data();
}

void BenchTableModel::appendRows()
{
    QFETCH(QString, kind);
    const QJSValue source = rows(kind, 1000);
    // Every pass starts with a fresh model, since appending to the same one would make it grow
    // from pass to pass. Creating it and setting its first row are therefore part of the measured
    // time; the 1000 source rows are not. The final count is 1 + 1000.
    QBENCHMARK {
        QAbstractItemModel *model = create(kind);
        model->setProperty("rows", QVariant::fromValue(rows(kind, 1)));
        for (int r = 0; r < 1000; ++r)
            QMetaObject::invokeMethod(model, "appendRow", Q_ARG(QVariant, QVariant::fromValue(source.property(r))));
        if (model->rowCount() != 1001)
            qFatal("append failed: %d rows", model->rowCount());
    }
}

QTEST_GUILESS_MAIN(BenchTableModel)
#include "bench_tablemodel.moc"
