/*
 * Lets pages edit robot points and joint points through two QObject classes that forward to the
 * controller's services. The editors keep no service pointers, only a file name and the number of
 * the selected point. A page sets the file, then selects a row, and the methods for the selected
 * point act on that pair. Points travel as flat lists of cells, and an edit has to bring them back
 * in the same column order, 19 for a robot point and 15 for a joint point. JointEditor reaches the
 * services through the static methods of RobotEditor.
 */
#pragma once

// Stand-ins of the point editor proxies for the page tests, used only while the library
// publishes none: the same QML names, straight on the simulated controller's collections
// and motion.  They check nothing the proxies check (authority, ranges); the pages' own
// behaviour is what the tests look at.

#include <Ambrel/GlobalContext.h>
#include <TarvixBusiness/IController.h>
#include <TarvixBusiness/ICoordinateService.h>
#include <TarvixBusiness/IJogService.h>
#include <TarvixBusiness/IMonitor.h>
#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/IProjectCollections.h>
#include <TarvixBusiness/ITool.h>
#include <TarvixBusiness/IWobj.h>

#include <QObject>
#include <QVariant>

#include <cmath>

namespace standin {

// Asks the current controller anew at each call. Callers use the result directly, so the context,
// its controller and the service must be in place before an editor is used.
template<class T>
T *service(int id)
{
    return TarvixBusiness::business<T>(g_pContext->GetController(), id);
}
// Pads the number with zeros to four digits: name("P", 7) gives "P[0007]", while 12345 keeps all
// five.
inline QString name(const char *prefix, int n) { return QStringLiteral("%1[%2]").arg(QLatin1String(prefix)).arg(n, 4, 10, QLatin1Char('0')); }
inline QString fixed(double v) { return QString::number(v, 'f', 3); }
// Accepts both forms: "P[0007]" is cut down to the text between the brackets and gives 7, and a
// plain "7" is converted as it is. Text that is no number gives 0.
inline int numberOf(const QVariant &v)
{
    const QString t = v.toString();
    const int open = t.indexOf('['), close = t.indexOf(']');
    return open >= 0 && close > open ? t.mid(open + 1, close - open - 1).toInt() : t.toInt();
}

class RobotEditor : public QObject
{
    Q_OBJECT
public:
    RobotEditor()
    {
        // Tool and work object changes are relayed through one signal that does not say which of
        // them changed; getCurSysToolAndWobjNo() gives both current numbers. Both services must
        // already exist when the editor is constructed.
        connect(service<TarvixBusiness::ITool>(TarvixBusiness::Service_Tool), &TarvixBusiness::ITool::currentIdChanged,
                this, &RobotEditor::sigToolAndWobjIdChanged);
        connect(service<TarvixBusiness::IWobj>(TarvixBusiness::Service_Wobj), &TarvixBusiness::IWobj::currentIdChanged,
                this, &RobotEditor::sigToolAndWobjIdChanged);
    }
    TarvixBusiness::IRobotPointFiles *c() const { return project()->robotPointFiles(); }
    static TarvixBusiness::IProject *project() { return service<TarvixBusiness::IProject>(TarvixBusiness::Service_Project); }
    static TarvixBusiness::IMonitor *monitor() { return service<TarvixBusiness::IMonitor>(TarvixBusiness::Service_Monitor); }
    static TarvixBusiness::IJogService *jog() { return service<TarvixBusiness::IJogService>(TarvixBusiness::Service_Jog); }

    // The column order is the one changePoint() reads back. armAsDouble decides whether an arm
    // value of 1 reads "1.000" or "1": readPoints() asks for the first form, getPoint() for the
    // second.
    QVariantList row(const TarvixBusiness::RobotPointRecord &p, bool armAsDouble) const
    {
        QVariantList r{name("P", p.number), QString::fromStdString(p.label), QString::fromStdString(p.description),
                       fixed(p.x), fixed(p.y), fixed(p.z), fixed(p.a), fixed(p.b), fixed(p.c)};
        for (int v : p.cfg)
            r << (armAsDouble ? fixed(v) : QString::number(v));
        for (double e : p.e)
            r << fixed(e);
        return r;
    }
    Q_INVOKABLE QVariantList readPoints(QString file, bool always = false)
    {
        std::vector<TarvixBusiness::RobotPointRecord> points;
        // Any code but 0 ends in an empty list, the same result as for a file without points.
        if (c()->loadPointFile(points, file.toStdString(), always) != 0)
            return {};
        c()->getFilePoints(file.toStdString(), points);
        QVariantList out;
        // Each row is wrapped in a QVariant of its own; otherwise operator<< would append the
        // cells one by one and flatten the table.
        for (const auto &p : points)
            out << QVariant(row(p, true));
        return out;
    }
    Q_INVOKABLE QVariantList getPoint(int n)
    {
        const auto p = c()->getFilePoint(m_file, n);
        return p.number < 0 ? QVariantList{} : row(p, false);
    }
    Q_INVOKABLE QVariantList getSelectedPoint() { return getPoint(m_selected); }
    Q_INVOKABLE void setSelectedPointFile(QString f) { m_file = f.toStdString(); }
    Q_INVOKABLE void setSelectedPoint(int index)
    {
        // The index is a row of this list, but the number of the point is what gets stored. With
        // points 1, 5 and 9, index 1 stores 5, while index 3 or a negative one stores -1.
        const auto all = c()->listFilePoints(m_file);
        m_selected = index >= 0 && index < int(all.size()) ? all[index].number : -1;
    }
    // Gives the stored point number, not the row, or -1 when nothing is selected.
    Q_INVOKABLE int getSelectedPointIndex() { return m_selected; }
    Q_INVOKABLE int findPoint(int n) { return c()->rowOfPoint(m_file, n); }
    Q_INVOKABLE int getAvailablePointNo() { return c()->nextFreePointNo(m_file, 1); }
    Q_INVOKABLE int addPoint(int n, QString label)
    {
        TarvixBusiness::RobotPointRecord p;
        p.number = n;
        p.label = label.toStdString();
        return c()->insertPoint(m_file, p) == 0 ? 0 : -1;
    }
    Q_INVOKABLE bool replacePointCoordValue() { return false; }
    Q_INVOKABLE bool changePoint(QVariantList v)
    {
        // Cells 0 to 2 are number, label and description, 3 to 8 the position, 9 to 12 the arm
        // values and 13 to 18 the external axes. Any other length is refused before a cell is
        // read.
        if (v.size() != 19)
            return false;
        TarvixBusiness::RobotPointRecord p;
        // Needs a plain number: the form "P[0007]" that row() writes would convert to 0.
        p.number = v[0].toInt();
        p.label = v[1].toString().toStdString();
        p.description = v[2].toString().toStdString();
        p.x = v[3].toDouble(); p.y = v[4].toDouble(); p.z = v[5].toDouble();
        p.a = v[6].toDouble(); p.b = v[7].toDouble(); p.c = v[8].toDouble();
        for (int i = 0; i < 4; ++i)
            p.cfg[i] = v[9 + i].toInt();
        for (int i = 0; i < 6; ++i)
            p.e[i] = v[13 + i].toDouble();
        return c()->writePoint(m_file, p, 1) == 0;
    }
    Q_INVOKABLE void copyPoint() { c()->copyPoints(m_file, {m_selected}); }
    Q_INVOKABLE int pastePoint()
    {
        std::vector<int> numbers;
        if (c()->pastePoints(numbers, m_file) != 0)
            return -1;
        // Gives the first pasted number, or the selected one if none is reported. The selection
        // itself does not move.
        return numbers.empty() ? m_selected : numbers.front();
    }
    // m_selected keeps the old number after a success, so the page has to select again before it
    // acts on the renumbered point.
    Q_INVOKABLE bool renamePoint(int n) { return n >= 0 && c()->renumberPoint(m_file, m_selected, n) == 0; }
    Q_INVOKABLE bool delPoint() { return c()->removePoint(m_file, m_selected) == 0; }
    Q_INVOKABLE bool isModified(QString f = QString())
    {
        return f.isEmpty() ? c()->isAnyFileModified() : c()->isFileModified(f.toStdString());
    }
    Q_INVOKABLE void setModifyState(QString f, bool s) { c()->setFileModified(f.toStdString(), s); }
    Q_INVOKABLE void delViewPoints(QString f) { c()->dropFileCache(f.toStdString()); }
    Q_INVOKABLE bool savePoints() { return savePointsByName(QString::fromStdString(m_file)); }
    Q_INVOKABLE bool savePointsByName(QString f)
    {
        // The file is written first, then the project's file list is refreshed, and the download
        // comes last. So false can also mean that the file was saved but the download failed.
        if (c()->saveFile(f.toStdString(), 1) != 0)
            return false;
        project()->refreshProjectFiles();
        return project()->downloadCategory(2, 0) == 0;
    }
    Q_INVOKABLE bool saveAllPoints()
    {
        if (c()->saveAllFiles() != 0)
            return false;
        project()->refreshProjectFiles();
        return project()->downloadCategory(2, 0) == 0;
    }
    Q_INVOKABLE int getRobotAxisNumber()
    {
        const int t = monitor()->robotType();
        return (t == 4 || t == 46 || t == 47 || t == 4110) ? 4 : 6;
    }
    // Has to agree with the length that changePoint() accepts.
    Q_INVOKABLE int getPointValuesNumber() { return 19; }
    Q_INVOKABLE int getArmParamsNumber() { return 4; }
    Q_INVOKABLE QVariantList getCurArmParam() { return {0, 0, 0, 0}; }
    // For files other than P.pts the project is not asked and the answer is false.
    Q_INVOKABLE bool isLabelExisted(QString label) { return m_file == "P.pts" && project()->labelExists(label.toStdString()); }
    Q_INVOKABLE void showLabelExisted() {}
    Q_INVOKABLE bool moveToPoint(int method, int tool, int wobj, double lh, double mh, double rh)
    {
        const auto p = c()->getFilePoint(m_file, m_selected);
        if (p.number < 0)
            return false;
        // Filled by position, so the values must follow the member order of RobotPosition.
        TarvixBusiness::RobotPosition pos{p.x, p.y, p.z, p.a, p.b, p.c, {p.cfg[0], p.cfg[1], p.cfg[2], p.cfg[3]},
                                          {p.e[0], p.e[1], p.e[2], p.e[3], p.e[4], p.e[5]}};
        // lh, mh and rh reach only the two jump motions; an unknown method starts no motion.
        switch (method) {
        case 0: return jog()->moveJToPoint(pos, tool, wobj);
        case 1: return jog()->moveLToPoint(pos, tool, wobj);
        case 2: return jog()->jumpToPoint(pos, tool, wobj, lh, mh, rh);
        case 3: return jog()->jumpLToPoint(pos, tool, wobj, lh, mh, rh);
        default: return false;
        }
    }
    Q_INVOKABLE void stopMove() { jog()->stopMotion(1); }
    Q_INVOKABLE QVariant getCurSysToolAndWobjNo()
    {
        return QVariantList{int(monitor()->currentToolId()), int(monitor()->currentWobjId())};
    }
    Q_INVOKABLE bool checkToolAndWojNo(int tool, int wobj)
    {
        return tool == int(monitor()->currentToolId()) && wobj == int(monitor()->currentWobjId());
    }
    Q_INVOKABLE QVariant getPtsToolAndWobj() { return QVariantMap{}; }
    Q_INVOKABLE bool checkEditMode() { return true; }
    Q_INVOKABLE bool rcVersionIsNewerThanV4R24C5() { return monitor()->isNewerThanV4R24C5(); }
    Q_INVOKABLE bool checkHotModifyMode(bool = false) { return false; }
    Q_INVOKABLE bool checkModifyRange(QVariantList, QVariantList) { return true; }
    Q_INVOKABLE bool changePointRT(QVariantList) { return false; }
    Q_INVOKABLE int modifyPts(QString f, QVariantList numbers, int coord, QVariantList robot, QVariantList ext)
    {
        TarvixBusiness::PointBatchModifyRequest r;
        std::vector<uint16_t> n;
        // Narrowed to 16 bits, so 65536 would arrive as 0; point numbers must stay below that.
        for (const QVariant &v : numbers)
            n.push_back(uint16_t(v.toInt()));
        r.count = uint16_t(n.size());
        // Writes no more than the field holds, including the closing null, so a longer name is
        // cut.
        qstrncpy(r.fileName, f.toLocal8Bit().constData(), sizeof r.fileName);
        r.coord = uint16_t(coord);
        // A group of offsets counts only if its list has exactly six values; with any other length
        // all six offsets of that group are 0.
        for (int i = 0; i < 6; ++i) {
            r.robotOffset[i] = robot.size() == 6 ? robot[i].toDouble() : 0;
            r.extOffset[i] = ext.size() == 6 ? ext[i].toDouble() : 0;
        }
        // Starts as 1 so that a call which leaves it alone is not taken for a success.
        int status = 1;
        const int result = c()->applyPointOffsets(status, n, &r);
        // A failing code is passed on as it is. With result 0, status 2 gives 0 and any other
        // status gives -99.
        return result != 0 ? result : status == 2 ? 0 : -99;
    }
    Q_INVOKABLE QString getOffsetMsg(int n)
    {
        const auto table = c()->pointOffsetTable();
        if (n < 0 || n >= int(table.size()) || !table[n].used)
            return {};
        QStringList parts;
        const char *names[] = {"dX", "dY", "dZ", "dA", "dB", "dC", "dE1", "dE2", "dE3", "dE4", "dE5", "dE6"};
        // Labels and offsets match by position. Magnitudes below 0.000001 count as zero, so
        // -0.0000004 is shown as "0.000" without a sign left over from rounding noise.
        for (int i = 0; i < 12; ++i)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(names[i]), fixed(std::fabs(table[n].offset[i]) < 1e-6 ? 0 : table[n].offset[i]));
        return parts.join(QStringLiteral(", "));
    }
    Q_INVOKABLE void clearOffsets() { c()->clearPointOffsets(); }

signals:
    void sigToolAndWobjIdChanged();

private:
    // Setting another file leaves m_selected as it was, so setSelectedPoint() has to follow.
    std::string m_file;
    int m_selected = -1;
};

// Keeps a file and selection of its own, apart from those of RobotEditor. It has no signals and
// needs no service at construction.
class JointEditor : public QObject
{
    Q_OBJECT
public:
    TarvixBusiness::IJointPointFiles *c() const { return RobotEditor::project()->jointPointFiles(); }
    QVariantList row(const TarvixBusiness::JointPointRecord &p) const
    {
        QVariantList r{name("JP", p.number), QString::fromStdString(p.label), QString::fromStdString(p.description)};
        // Only six joint values get a cell, although moveToPoint() passes on eight from the
        // record.
        for (int i = 0; i < 6; ++i)
            r << fixed(p.joints[i]);
        for (double e : p.ext)
            r << fixed(e);
        return r;
    }
    Q_INVOKABLE QVariantList readPoints(QString file)
    {
        std::vector<TarvixBusiness::JointPointRecord> points;
        if (c()->loadPointFile(points, file.toStdString(), false) != 0)
            return {};
        c()->getFilePoints(file.toStdString(), points);
        QVariantList out;
        for (const auto &p : points)
            out << QVariant(row(p));
        return out;
    }
    Q_INVOKABLE QVariantList getPoint(int n)
    {
        const auto p = c()->getFilePoint(m_file, n);
        return p.number < 0 ? QVariantList{} : row(p);
    }
    Q_INVOKABLE QVariantList getSelectedPoint() { return getPoint(m_selected); }
    Q_INVOKABLE void setSelectedPointFile(QString f) { m_file = f.toStdString(); }
    Q_INVOKABLE void setSelectedPoint(int index)
    {
        const auto all = c()->listFilePoints(m_file);
        m_selected = index >= 0 && index < int(all.size()) ? all[index].number : -1;
    }
    Q_INVOKABLE int getSelectedPointIndex() { return m_selected; }
    Q_INVOKABLE int findPoint(int n) { return c()->rowOfPoint(m_file, n); }
    Q_INVOKABLE int getAvailablePointNo() { return c()->nextFreePointNo(m_file, 1); }
    Q_INVOKABLE int addPoint(int n, QString)
    {
        TarvixBusiness::JointPointRecord p;
        p.number = n;
        return c()->insertPoint(m_file, p) == 0 ? 0 : -1;
    }
    Q_INVOKABLE bool replacePointCoordValue() { return false; }
    Q_INVOKABLE bool changePoint(QVariantList v)
    {
        if (v.size() != 15)
            return false;
        // Starts from the stored record because the 15 cells carry only six joints; a new record
        // would lose the stored values of joints[6] and joints[7].
        auto p = c()->getFilePoint(m_file, v[0].toInt());
        // A point that was not found comes back with a negative number, so the number is set here
        // in any case.
        p.number = v[0].toInt();
        p.label = v[1].toString().toStdString();
        p.description = v[2].toString().toStdString();
        for (int i = 0; i < 6; ++i) {
            p.joints[i] = v[3 + i].toDouble();
            p.ext[i] = v[9 + i].toDouble();
        }
        return c()->writePoint(m_file, p, 1) == 0;
    }
    Q_INVOKABLE void copyPoint() { c()->copyPoints(m_file, {m_selected}); }
    Q_INVOKABLE int pastePoint()
    {
        std::vector<int> numbers;
        if (c()->pastePoints(numbers, m_file) != 0)
            return -1;
        return numbers.empty() ? m_selected : numbers.front();
    }
    Q_INVOKABLE bool renamePoint(int n) { return n >= 0 && c()->renumberPoint(m_file, m_selected, n) == 0; }
    Q_INVOKABLE bool delPoint() { return c()->removePoint(m_file, m_selected) == 0; }
    Q_INVOKABLE bool isModified() { return c()->isAnyFileModified(); }
    Q_INVOKABLE void setModifyState(bool s) { c()->setFileModified(s); }
    Q_INVOKABLE void delViewPoints(QString f) { c()->dropFileCache(f.toStdString()); }
    Q_INVOKABLE bool savePoints()
    {
        // Runs the same sequence as RobotEditor::savePointsByName(), but downloads category 3
        // instead of 2.
        if (c()->saveFile(m_file, 1) != 0)
            return false;
        RobotEditor::project()->refreshProjectFiles();
        return RobotEditor::project()->downloadCategory(3, 0) == 0;
    }
    Q_INVOKABLE bool saveAllPoints() { return savePoints(); }
    Q_INVOKABLE bool moveToPoint(int method)
    {
        const auto p = c()->getFilePoint(m_file, m_selected);
        // Only method 0 is accepted here, as there is a single kind of motion to a joint target.
        if (method != 0 || p.number < 0)
            return false;
        TarvixBusiness::JointPosition pos;
        // All eight joint values go along, so joint in JointPosition needs room for eight and ext
        // for six.
        std::copy(p.joints, p.joints + 8, pos.joint);
        std::copy(p.ext, p.ext + 6, pos.ext);
        return RobotEditor::jog()->moveAbsJToPoint(pos);
    }
    Q_INVOKABLE void stopMove() { RobotEditor::jog()->stopMotion(1); }
    Q_INVOKABLE int getRobotAxisNumber() { return 6; }
    // Three leading cells, six joints and six external axes make 15, the length changePoint()
    // insists on.
    Q_INVOKABLE int getPointValuesNumber() { return 15; }
    Q_INVOKABLE bool isLabelExisted(QString label) { return RobotEditor::project()->labelExists(label.toStdString()); }
    Q_INVOKABLE void showLabelExisted() {}

private:
    std::string m_file;
    int m_selected = -1;
};

} // namespace standin
