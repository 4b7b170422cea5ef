#pragma once

#include "CliOperator.h"

#include <QString>

#include <memory>
#include <utility>

namespace kelvo {
class Project;
class TSpaceVar;
struct TParamsPrib;
} // namespace kelvo

namespace kelvo::cli {

class Args;

// "Zelvar", "Dorvik" or "Ferrel": a device type as the command line names it.
QString shortTypeName(const TSpaceVar *type);

// The device tag of the device named `name` in a project read from `file`;
// 0 after saying which devices it has.
int deviceNamed(const Project &project, const QString &file, const QString &name);
// The device type of a project's device; nullptr after saying why.
const TSpaceVar *typeOfRecord(const TParamsPrib &rec, const QString &file);

// --project FILE.prj --device NAME on a command that talks to one device
// over a line of its own: the project read and its device found. The line's
// protocol and rate, and the device's addresses, are then the project's
// unless the command line gives its own.
class ProjectDevice
{
public:
    ProjectDevice();
    ~ProjectDevice();

    enum class Taken { Absent, Found, Refused };
    // Takes --project and --device out of `args` when the command offers
    // --project and was given it; Refused after a message.
    Taken take(Args &args);

    bool found() const { return m_tag != 0; }
    const TParamsPrib &record() const;
    const TSpaceVar *type() const { return m_type; }
    QString name() const;

    // The line the window would open for it: a single device's own, the
    // project's for a device of a group. Protocol, rate.
    std::pair<QString, QString> line() const;
    // Its Modbus line: its own when it speaks Modbus, otherwise the frame and
    // rate its Modbus parameter byte holds (a controller on Ardax).
    std::pair<QString, QString> modbusLine() const;

    // False after saying why when the project's device is not of `type`
    // (a short name: "Zelvar", "Dorvik", "Ferrel"); `command` asks for one.
    bool isOfType(const QString &type, const QString &command) const;

private:
    CliOperator m_op;
    std::unique_ptr<Project> m_project;
    QString m_file;
    int m_tag = 0;
    const TSpaceVar *m_type = nullptr;
};

} // namespace kelvo::cli
