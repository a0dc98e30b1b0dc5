// Helper of tst_SimProjects: saves the sample project over and over, one generation a save,
// until it is killed ("save"), or reports what the store holds after an earlier kill
// ("check").  A generation is written into four files of the project at once: the warnings,
// the labels and two robot point files; a save that a kill splits shows as files of
// different generations.

#include "SimTestSupport.h"

#include <TarvixBusiness/IProject.h>
#include <TarvixBusiness/IProjectCollections.h>

#include <QCoreApplication>
#include <QDirIterator>

#include <cstdio>
#include <string>

using namespace TarvixBusiness;

namespace {

int leftovers()
{
    int n = 0;
    const QString root = sim::projects::storeRoot() + "/Project";
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        if (f.fileName().endsWith(".new") || (f.isDir() && f.fileName().startsWith('.')))
            ++n;
    }
    return n;
}

int save(IProject *project)
{
    if (project->loadProject("127.0.0.1", "Demo", true) != 0)
        return 2;
    for (int gen = 1;; ++gen) {
        const std::string g = std::to_string(gen);
        project->warningCollection()->setWarningText(0, "gen " + g);
        project->labelCollection()->setItemLabel(Label_B, 0, "gen_" + g);
        for (const char *file : {"P.pts", "tray.pts"}) {
            RobotPointRecord p = project->robotPointFiles()->getFilePoint(file, 1);
            p.x = gen;
            project->robotPointFiles()->writePoint(file, p, 1);
        }
        if (project->storeProject() != 0)
            return 3;
        std::printf("saved %d\n", gen);
        std::fflush(stdout);
    }
}

int check()
{
    // The first use of the store after a kill puts an interrupted save right.
    const bool listed = sim::projects::exists("Demo");
    const auto find = [](const std::vector<RobotPointRecord> &points) {
        for (const RobotPointRecord &p : points)
            if (p.number == 1)
                return int(p.x);
        return -1;
    };
    const std::vector<std::string> warnings = sim::projects::warnings("Demo");
    const auto labels = sim::projects::labels("Demo");
    const auto label = labels.find({Label_B, 0});
    std::printf("listed %d warning %s label %s P %d tray %d leftovers %d\n", listed ? 1 : 0,
                warnings.empty() ? "-" : warnings[0].c_str(), label == labels.end() ? "-" : label->second.first.c_str(),
                find(sim::projects::robotPoints("Demo", "P.pts")), find(sim::projects::robotPoints("Demo", "tray.pts")),
                leftovers());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!simtest::start())
        return 1;
    simtest::resetConnected();
    if (mode == "save")
        return save(sim::project());
    if (mode == "check")
        return check();
    return 1;
}
