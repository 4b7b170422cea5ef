#pragma once

#include <QString>

namespace kelvo {

class ArdaxCommands;
class LinkContext;
class TVarConf;

// Where a long transfer reports its progress (the progress window, or the
// command-line tool's lines).
class TransferProgress
{
public:
    virtual ~TransferProgress() = default;
    virtual void start(const QString &caption, const QString &title, int total) = 0;
    virtual void step() = 0; // the gauge to (step - 1) / total, then one step on
    virtual void detail(const QString &text) = 0;
    virtual void finish() = 0;
};

// Moving the configuration record between the program and the controller's
// memory, with the record's AddressArdax as the device and its ArrKod as the buffer.
namespace configtransfer {

struct ReadOutcome
{
    bool error = false;       // at least one block failed
    bool errorsFound = false; // the device holds dates or times that are none
};

// The thirteen blocks, up to four attempts each; a failed block keeps the
// record's values and the read goes on.
ReadOutcome ReadCfg(TVarConf &record, ArdaxCommands &commands, LinkContext &ctx, TransferProgress *progress);
// The twelve page writers, four attempts each, a single attempt for every
// step after the first that failed. True when every step succeeded.
bool WriteFileConfigToPribor(const TVarConf &record, ArdaxCommands &commands, LinkContext &ctx, TransferProgress *progress);

bool ReadVerEEPROM(ArdaxCommands &commands, quint16 &version);
bool WriteCFGversion(ArdaxCommands &commands);

} // namespace configtransfer
} // namespace kelvo
