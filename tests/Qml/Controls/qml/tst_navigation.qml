import QtQuick 2.14
import QtTest 1.14
import TPControls 1.0

TestCase {
    name: "Navigation"
    width: 1022
    height: 530
    visible: true
    when: windowShown

    Component { id: menu; GMenu {} }
    Component { id: archExt; GTabBarArchExt {} }
    Component { id: tabBar; GTabBar {} }
    Component { id: arch; GTabBarArch {} }
    SignalSpy { id: spy }

    function named(item, name) {
        if (item.objectName === name)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var f = named(item.children[i], name)
            if (f)
                return f
        }
        return null
    }
    function items(n) {
        var list = []
        for (var i = 0; i < n; ++i)
            list.push("item " + i)
        return list
    }

    function test_menu_paging_data() {
        return [ { tag: "20 items, 444 high", height: 444, count: 20, perPage: 10, pages: 2 },
                 { tag: "5 items fit", height: 444, count: 5, perPage: 5, pages: 1 },
                 { tag: "rest of 40 adds a row", height: 40 + 3 * 36 + 40, count: 10, perPage: 3, pages: 4 } ]
    }
    function test_menu_paging(data) {
        var m = createTemporaryObject(menu, this, { height: data.height, menuList: items(data.count) })
        compare(m.perPage, data.perPage)
        compare(m.pageCount, data.pages)
        var down = named(m, "pageDown")
        compare(down.visible, data.pages > 1)
        if (data.pages > 1) {
            verify(!named(m, "pageUp").enabled)
            m.page = data.pages - 1
            verify(!down.enabled)
            // A shorter list re-pages from the first page.
            m.menuList = items(1)
            compare(m.page, 0)
        }
    }

    function test_arch_ext_paging_data() {
        return [ { tag: "580 wide, 125 per tab", width: 580, itemWidth: 125, titles: 10, perPage: 4, pages: 3 },
                 { tag: "fewer titles than room", width: 580, itemWidth: 110, titles: 3, perPage: 3, pages: 1 } ]
    }
    function test_arch_ext_paging(data) {
        var bar = createTemporaryObject(archExt, this, { width: data.width, itemWidth: data.itemWidth,
                                                          titleList: items(data.titles) })
        compare(bar.perPage, data.perPage)
        compare(bar.pageCount, data.pages)
        compare(bar.page, 0) // currentIndex -1: no page
        bar.currentIndex = data.titles - 1
        compare(bar.page, data.pages)
        bar.titleList = []
        compare(bar.currentIndex, -1)
    }

    function shownTabs(bar) {
        var strip = named(bar, "tabStrip")
        var shown = []
        for (var i = 0; i < strip.children.length; ++i)
            if (strip.children[i].visible && strip.children[i].text !== undefined)
                shown.push(strip.children[i].text)
        return shown
    }
    function test_arch_ext_declared_with_index_data() {
        return [ { tag: "first page", titles: 3, index: 1, shown: ["item 0", "item 1", "item 2"] },
                 { tag: "second page", titles: 10, index: 5, shown: ["item 4", "item 5", "item 6", "item 7"] },
                 { tag: "no index", titles: 3, index: -1, shown: [] } ]
    }
    // Titles and index given together, as pages declare them: the index's page shows at once.
    function test_arch_ext_declared_with_index(data) {
        var bar = createTemporaryObject(archExt, this, { width: 580, itemWidth: 125,
                                                          titleList: items(data.titles), currentIndex: data.index })
        waitForRendering(bar)
        compare(shownTabs(bar), data.shown)
        compare(bar.page, data.index < 0 ? 0 : Math.floor(data.index / 4) + 1)
        bar.width = 300 // two per page: the index's page follows
        if (data.index >= 0)
            compare(shownTabs(bar).indexOf("item " + data.index) >= 0, true)
    }

    function test_tab_bar_scroll_buttons_data() {
        return [ { tag: "narrow tabs", titles: 3, overflow: false }, { tag: "many tabs", titles: 20, overflow: true } ]
    }
    function test_tab_bar_scroll_buttons(data) {
        var bar = createTemporaryObject(tabBar, this, { titleList: items(data.titles) })
        waitForRendering(bar)
        compare(named(bar, "scrollRight").visible, data.overflow)
        if (data.overflow) {
            // The strip ends before the buttons: no tab runs under them.
            var right = named(bar, "scrollLeft")
            verify(bar.titleTotalWidth > bar.width)
            var strip = right.parent.children[0]
            verify(strip.x + strip.width <= right.x - 16 + 0.5)
        }
    }

    function test_arch_close_types_data() {
        return [ { tag: "close at once", closeType: 0, left: 2 }, { tag: "only report", closeType: 1, left: 3 } ]
    }
    function test_arch_close_types(data) {
        var bar = createTemporaryObject(arch, this, { titleList: ["a", "b", "c"], closeIcon: true, closeType: data.closeType })
        spy.target = bar
        spy.signalName = "sigCloseIndex"
        spy.clear()
        waitForRendering(bar)
        var area = named(bar, "closeArea")
        mouseClick(area)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 0)
        compare(bar.titleList.length, data.left)
    }

    function archTabs(bar) {
        var strip = named(bar, "tabStrip")
        var tabs = []
        for (var i = 0; i < strip.children.length; ++i)
            if (strip.children[i].text !== undefined)
                tabs.push(strip.children[i])
        return tabs
    }
    function test_arch_close_keeps_per_tab_lists_data() {
        return [ { tag: "close by the icon", byIcon: true }, { tag: "closeItem", byIcon: false } ]
    }
    // After a close every remaining tab keeps its own visibility, check mark and state.
    function test_arch_close_keeps_per_tab_lists(data) {
        var bar = createTemporaryObject(arch, this, { titleList: ["a", "b", "c", "d"], closeIcon: true,
                                                      visibleList: [true, true, false, true],
                                                      checkedIconList: [false, true, false, false],
                                                      enableList: [true, true, true, false] })
        waitForRendering(bar)
        if (data.byIcon)
            mouseClick(named(bar, "closeArea")) // the first tab's
        else
            bar.closeItem(0)
        compare(bar.titleList, ["b", "c", "d"])
        compare(bar.visibleList, [true, false, true])
        compare(bar.validCount(), 2)
        waitForRendering(bar)
        var tabs = archTabs(bar)
        var state = tabs.map(function(t) { return t.text + (t.visible ? "+" : "-") + (t.enabled ? "e" : "d") + (t.checkMark ? "v" : "") })
        compare(state, ["b+ev", "c-e", "d+d"])
    }
}
