/*
 * Builds header elements, header models and delegate choosers from QML snippets and checks their
 * values, signals and lookups from C++. An element reports a change of its size to the model that
 * holds it, and the model passes it on. The model's columnRoles list feeds the chooser's
 * columnType, and the chooser matches the role of a column against its choices to find the
 * delegate, which the last test follows into a real TableView. The tests declare the engine before
 * the objects made by create, so that the objects are destroyed first.
 */
#include <GHeaderModel.h>
#include <GTableDelegateChooser.h>

#include <QtCore/QScopedPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlListReference>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Column headers and the per-column delegate choice of the control library's views.
class TestHeaderModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void elementDefaults();
    void elementSignals_data();
    void elementSignals();
    void modelAccess();
    void clearedHeadersStopReporting();
    void chooserPicksByColumn_data();
    void chooserPicksByColumn();
    void chooserWithoutChoices();
    void chooserSignals();
    void tableViewUsesChooser();

private:
    // Searches below root, not root itself, and goes through the whole depth of the tree.
    static QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name);
    // The caller owns the result and keeps it in a QScopedPointer; it is null when the snippet
    // does not compile, after the error has been printed.
    QObject *create(QQmlEngine &engine, const QString &body);
};

// Delegates of a view are visual children, not QObject children, of the view.
QList<QQuickItem *> TestHeaderModel::itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        // isVisible is the effective state, so an item under a hidden parent is left out as well.
        if (child->objectName() == name && child->isVisible())
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

QObject *TestHeaderModel::create(QQmlEngine &engine, const QString &body)
{
    QQmlComponent component(&engine);
    // The body is put after the imports, so a snippet starts directly with its root type. The URL
    // names the snippet in error messages; no such file has to exist.
    component.setData(QStringLiteral("import QtQuick 2.14\nimport TPTemplates 1.0\n%1").arg(body).toUtf8(),
                      QUrl(QStringLiteral("file:///header.qml")));
    QObject *object = component.create();
    if (!object)
        qWarning() << component.errorString();
    return object;
}

void TestHeaderModel::elementDefaults()
{
    QQmlEngine engine;
    QScopedPointer<QObject> object(create(engine, QStringLiteral("GHeaderElement {}")));
    auto *element = qobject_cast<GHeaderElement *>(object.data());
    QVERIFY(element);
    QCOMPARE(element->name(), QString());
    // The "same" rows of elementSignals_data write these defaults back, so a changed default for
    // role, width or visible has to be carried over there.
    QCOMPARE(element->role(), QStringLiteral("Text"));
    QCOMPARE(element->width(), 120.0);
    QCOMPARE(element->stretch(), 0);
    QCOMPARE(element->visible(), true);
}

void TestHeaderModel::elementSignals_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("notify");
    QTest::addColumn<bool>("size");

    // An empty notify means that the write must stay silent. The size column marks the properties
    // that also raise sizeChanged: width and visible do, stretch, name and role do not.
    QTest::newRow("width same") << QByteArray("width") << QVariant(120.0) << QByteArray() << false;
    // SIGNAL puts a code character before the signature, and the QSignalSpy constructor that takes
    // a string expects that form.
    QTest::newRow("width new") << QByteArray("width") << QVariant(80.0) << QByteArray(SIGNAL(widthChanged())) << true;
    QTest::newRow("visible new") << QByteArray("visible") << QVariant(false) << QByteArray(SIGNAL(visibleChanged())) << true;
    QTest::newRow("visible same") << QByteArray("visible") << QVariant(true) << QByteArray() << false;
    QTest::newRow("stretch new") << QByteArray("stretch") << QVariant(2) << QByteArray(SIGNAL(stretchChanged())) << false;
    QTest::newRow("name new") << QByteArray("name") << QVariant(QStringLiteral("序号")) << QByteArray(SIGNAL(nameChanged())) << false;
    QTest::newRow("role new") << QByteArray("role") << QVariant(QStringLiteral("Check")) << QByteArray(SIGNAL(roleChanged())) << false;
    QTest::newRow("role same") << QByteArray("role") << QVariant(QStringLiteral("Text")) << QByteArray() << false;
}

void TestHeaderModel::elementSignals()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, notify);
    QFETCH(bool, size);

    QQmlEngine engine;
    QScopedPointer<QObject> object(create(engine, QStringLiteral("GHeaderModel { GHeaderElement {} }")));
    auto *model = qobject_cast<GHeaderModel *>(object.data());
    QVERIFY(model);
    // The element is taken from a model instead of being created alone, so that the forwarding by
    // the model can be checked too.
    GHeaderElement *element = model->get(0);
    QVERIFY(element);

    QStringList order;  // the element's signals as they come
    QSignalSpy sizeSpy(element, &GHeaderElement::sizeChanged);
    QSignalSpy modelSpy(model, &GHeaderModel::headerElementSizeChanged);
    // Stays null for the silent rows, as a spy cannot be made from an empty signature.
    QScopedPointer<QSignalSpy> notifySpy(notify.isEmpty() ? nullptr : new QSignalSpy(element, notify.constData()));
    connect(element, &GHeaderElement::widthChanged, this, [&order] { order << QStringLiteral("width"); });
    connect(element, &GHeaderElement::visibleChanged, this, [&order] { order << QStringLiteral("visible"); });
    connect(element, &GHeaderElement::sizeChanged, this, [&order] { order << QStringLiteral("size"); });

    QVERIFY(element->setProperty(property.constData(), value));
    if (notifySpy)
        QCOMPARE(notifySpy->count(), 1);
    QCOMPARE(sizeSpy.count(), size ? 1 : 0);
    QCOMPARE(modelSpy.count(), size ? 1 : 0);
    // The property's own signal has to come before sizeChanged, so that listeners to the size
    // already find the new value announced. A new width of 80 records "width", then "size".
    if (size)
        QCOMPARE(order.last(), QStringLiteral("size"));
    // Catches a signal from a write that changes nothing, for example width 120 set to 120.
    if (notify.isEmpty())
        QVERIFY(order.isEmpty());
}

void TestHeaderModel::modelAccess()
{
    QQmlEngine engine;
    QScopedPointer<QObject> object(create(engine, QStringLiteral(
        "GHeaderModel { GHeaderElement { name: 'a' } GHeaderElement { name: 'b'; role: 'TruncateText' } }")));
    auto *model = qobject_cast<GHeaderModel *>(object.data());
    QVERIFY(model);
    QCOMPARE(model->count(), 2);
    QCOMPARE(model->rowCount(), 2);
    // In a flat list a valid parent has no children, so the count under row 0 is 0 and not 2.
    QCOMPARE(model->rowCount(model->index(0)), 0);
    QCOMPARE(model->get(1)->name(), QStringLiteral("b"));
    // An index outside 0 to count - 1 gives null on both sides, which callers have to check for.
    QVERIFY(!model->get(2));
    QVERIFY(!model->get(-1));
    QCOMPARE(model->columnRoles(), (QVariantList{QStringLiteral("Text"), QStringLiteral("TruncateText")}));
    QVERIFY(model->index(1).isValid());
    QVERIFY(!model->index(2).isValid());
    QVERIFY(!model->index(0, 1).isValid());
    // Even a valid index with a named role yields an empty variant here; the tests read header
    // values through get instead.
    QVERIFY(!model->data(model->index(0), 0).isValid());
    const QHash<int, QByteArray> roles{{0, "name"}, {1, "role"}, {2, "width"}, {3, "stretch"}, {4, "visible"}};
    QCOMPARE(model->roleNames(), roles);
}

void TestHeaderModel::clearedHeadersStopReporting()
{
    QQmlEngine engine;
    QScopedPointer<QObject> object(create(engine, QStringLiteral(
        "GHeaderModel { GHeaderElement { id: e } property var first: e }")));
    auto *model = qobject_cast<GHeaderModel *>(object.data());
    QVERIFY(model);
    // The extra property keeps the element within reach after the list has let go of it.
    auto *element = qvariant_cast<GHeaderElement *>(model->property("first"));
    QVERIFY(element);
    QSignalSpy modelSpy(model, &GHeaderModel::headerElementSizeChanged);
    QSignalSpy count(model, &GHeaderModel::countChanged);
    QQmlListReference headers(model, "headers");
    headers.clear();
    QCOMPARE(model->count(), 0);
    QCOMPARE(count.count(), 1);
    // 10 differs from the default of 120, so the element does emit; the count of 0 shows that
    // clearing cut the link to the model.
    element->setWidth(10);
    QCOMPARE(modelSpy.count(), 0);
}

void TestHeaderModel::chooserPicksByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("delegate");

    QTest::newRow("column 0 text") << 0 << "text";
    QTest::newRow("column 1 truncate") << 1 << "truncate";
    // The role of column 2 is 'Check', for which the snippet has no choice. The fallback is the
    // 'Text' choice, which is also the first one in the list; columns outside the list, 5 and -1,
    // end up there too.
    QTest::newRow("column 2 unmatched falls back") << 2 << "text";
    QTest::newRow("column 5 outside falls back") << 5 << "text";
    QTest::newRow("negative column falls back") << -1 << "text";
}

void TestHeaderModel::chooserPicksByColumn()
{
    QFETCH(int, column);
    QFETCH(QString, delegate);

    QQmlEngine engine;
    QScopedPointer<QObject> object(create(engine, QStringLiteral(
        "Item {\n"
        "  property alias chooser: chooser\n"
        "  GHeaderModel { id: header\n"
        "    GHeaderElement { role: 'Text' } GHeaderElement { role: 'TruncateText' }\n"
        "    GHeaderElement { role: 'Check' } }\n"
        "  GTableDelegateChooser { id: chooser; columnType: header.columnRoles()\n"
        "    GTableDelegateChoice { roleValue: 'Text'; Item { objectName: 'text' } }\n"
        "    GTableDelegateChoice { roleValue: 'TruncateText'; Item { objectName: 'truncate' } } }\n"
        "}")));
    QVERIFY(object);
    auto *chooser = qvariant_cast<GTableDelegateChooser *>(object->property("chooser"));
    QVERIFY(chooser);
    // No adaptor model is passed and the row is 0: the choice is expected to depend on the column
    // alone.
    QQmlComponent *component = chooser->delegate(nullptr, 0, column);
    QVERIFY(component);
    // Created in the chooser's own QML context. The item is declared after the root object and so
    // is destroyed before it.
    QScopedPointer<QObject> item(component->create(qmlContext(chooser)));
    QVERIFY(item);
    QCOMPARE(item->objectName(), delegate);
}

void TestHeaderModel::chooserWithoutChoices()
{
    QQmlEngine engine;
    QScopedPointer<QObject> object(create(engine, QStringLiteral(
        "GTableDelegateChooser { columnType: ['Text'] }")));
    auto *chooser = qobject_cast<GTableDelegateChooser *>(object.data());
    QVERIFY(chooser);
    // With no choice to fall back on the result is null, for a column inside columnType as well as
    // for column 7 outside it.
    QVERIFY(!chooser->delegate(nullptr, 0, 0));
    QVERIFY(!chooser->delegate(nullptr, 3, 7));
}

void TestHeaderModel::chooserSignals()
{
    QQmlEngine engine;
    QScopedPointer<QObject> object(create(engine, QStringLiteral(
        "GTableDelegateChooser { columnType: ['Text', 'Check']\n"
        "  GTableDelegateChoice { roleValue: 'Text'; Item {} } }")));
    auto *chooser = qobject_cast<GTableDelegateChooser *>(object.data());
    QVERIFY(chooser);
    QSignalSpy columnType(chooser, &GTableDelegateChooser::columnTypeChanged);
    QSignalSpy delegates(chooser, &QQmlAbstractDelegateComponent::delegateChanged);
    // The list is a new object with equal content, so the comparison has to be by value.
    chooser->setColumnType(QVariantList{QStringLiteral("Text"), QStringLiteral("Check")});
    QCOMPARE(columnType.count(), 0);  // an equal list
    chooser->setColumnType(QVariantList{QStringLiteral("Check")});
    QCOMPARE(columnType.count(), 1);

    QQmlListReference choices(chooser, "choices");
    auto *choice = qobject_cast<GTableDelegateChoice *>(choices.at(0));
    QVERIFY(choice);
    choice->setRoleValue(QStringLiteral("Check"));
    // This spy has been counting since before setColumnType, so a count of 1 also shows that a new
    // columnType alone does not raise delegateChanged.
    QCOMPARE(delegates.count(), 1);
    choice->setRoleValue(QStringLiteral("Check"));
    QCOMPARE(delegates.count(), 1);
    // Removing the choices changes the delegates too and brings the count to 2. The choice object
    // itself lives on, which lets the next write check that the chooser no longer listens to it.
    choices.clear();
    QCOMPARE(delegates.count(), 2);
    choice->setRoleValue(QStringLiteral("Text"));
    QCOMPARE(delegates.count(), 2);  // no longer one of the chooser's choices
}

// A real table view lays out its cells with the delegates the chooser picks per column.
void TestHeaderModel::tableViewUsesChooser()
{
    QQmlEngine engine;
    QScopedPointer<QObject> object(create(engine, QStringLiteral(
        "TableView {\n"
        "  width: 400; height: 200\n"
        "  GHeaderModel { id: header\n"
        "    GHeaderElement { role: 'Text' } GHeaderElement { role: 'Check' } }\n"
        "  model: GTableModel { columnCount: 2; rows: [['a', true], ['b', false]] }\n"
        "  delegate: GTableDelegateChooser { columnType: header.columnRoles()\n"
        "    GTableDelegateChoice { roleValue: 'Text'\n"
        "      Item { objectName: 'text'; property string text: String(displays); implicitWidth: 100; implicitHeight: 20 } }\n"
        "    GTableDelegateChoice { roleValue: 'Check'\n"
        "      Rectangle { objectName: 'check'; property bool on: displays; implicitWidth: 100; implicitHeight: 20 } } }\n"
        "}")));
    auto *view = qobject_cast<QQuickItem *>(object.data());
    QVERIFY(view);
    QQuickWindow window;
    window.resize(400, 200);
    // Sets the visual parent only; the QScopedPointer still owns the view. The window is declared
    // later, so it is destroyed first and the view remains for its owner to delete.
    view->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList cells;
    // The view creates its cells during layout, some time after the window is exposed, so the
    // first count is polled for up to 3 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(itemsNamed(view, QStringLiteral("text")).size(), 2, 3000);
    const auto texts = itemsNamed(view, QStringLiteral("text"));
    const auto checks = itemsNamed(view, QStringLiteral("check"));
    QCOMPARE(checks.size(), 2);
    for (QQuickItem *item : texts)
        cells << item->property("text").toString();
    // The order of the child items need not be the order of the rows, so the texts are sorted
    // before comparing.
    cells.sort();
    QCOMPARE(cells, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The rows hold true and false in the second column, so exactly one check cell is on if the
    // values reach the right delegate.
    int on = 0;
    for (QQuickItem *item : checks)
        on += item->property("on").toBool() ? 1 : 0;
    QCOMPARE(on, 1);
    // Every check cell sits in the second column.
    for (QQuickItem *item : checks)
        QCOMPARE(item->x(), 100.0);
}

// Provides main with a GUI application. The include after it is needed because the class with
// Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestHeaderModel)
#include "tst_headermodel.moc"
