// The project file: read as the program opens it, all or nothing. A project
// read is saved to memory and read from that again: the second reading must
// give the same document (nothing lost or changed by a round).
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "TestSupport.h"
#include "project/Project.h"
#include "text/Cp1251.h"

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    test::ScriptedOperator op;
    Project project(op);
    const QString path = fuzz::inputFile(fuzz::bytesOf(data, size), QStringLiteral("fuzz.prj"));
    const auto before = project.SaveFileProjectMemory();
    if (!project.ParseFileProject(path)) {
        fuzz::require(project.SaveFileProjectMemory() == before, "a failed read leaves the project as it was");
        return 0;
    }
    fuzz::require(!project.FilePrjChange(), "a project just read does not differ from its file");
    const auto first = project.SaveFileProjectMemory();
    fuzz::require(first.has_value(), "a project read can be written");
    const QString again = fuzz::inputFile(cp1251::encode(*first), QStringLiteral("fuzz.prj"));
    fuzz::require(project.ParseFileProject(again), "a project written is read again");
    fuzz::require(project.SaveFileProjectMemory() == first, "a project written and read again is the same");
    return 0;
}
