// The one sequence of a compiler probe that may start before its turn (see StartedProbes.h): the
// record of the last run dropped, the script written and started early; at the turn the started
// probe is waited for, or, when none was started with the same inputs, the probe runs there as
// without the start.
#ifndef GOALCOV_ANNOTOOL_COMPILER_EARLYPROBESLOT_H
#define GOALCOV_ANNOTOOL_COMPILER_EARLYPROBESLOT_H

#include <memory>
#include <utility>

#include "ErrorPrint.h"
#include "FileUtil.h"
#include "ProbeReuse.h"

// What the turn of a probe came to.
enum class ProbeTurn {
    Failed, // after its message
    Reused, // the files of the last run serve: nothing ran
    Ran,    // the script ran and ended with status 0
};

// The probe started early, if any, of one kind of probe. Probe has the members inputs (compared
// with ==), scriptPath, recordPath and reused. What differs between the kinds is handed in:
//   prepare(Probe& probe, bool quiet): fills in what follows from probe.inputs, the reuse decision
//     included; false when the probe cannot run (quiet: without a message).
//   write(const Probe& probe, bool quiet): writes the script and what it calls; false after
//     "Failed to write file <path>" (quiet: without it).
template <typename Probe> class EarlyProbeSlot
{
public:
    // Starts the probe for inputs, unless its last run's files serve. Whatever cannot be done
    // here leaves the slot empty: the turn then does it again and reports it.
    template <typename Inputs, typename Prepare, typename Write>
    void start(const Inputs& inputs, Prepare prepare, Write write)
    {
        early_.reset();
        auto early = std::make_unique<Early>();
        early->probe.inputs = inputs;
        if (!prepare(early->probe, true)) {
            return;
        }
        if (!early->probe.reused) {
            dropProbeRecord(early->probe.recordPath);
            if (!write(early->probe, true)) {
                return;
            }
            early->script = startScript(early->probe.scriptPath, ScriptOutput::Held);
            if (!early->script.running()) {
                return;
            }
        }
        early_ = std::move(early);
    }

    // The probe's turn for inputs; probe gets its paths and reuse decision. The probe started
    // early is taken when it was started with these inputs; one started with others is waited
    // for and dropped. Without one taken the probe is prepared, written and run here. A script
    // that fails gives "Failed to invoke file <script>".
    template <typename Inputs, typename Prepare, typename Write>
    ProbeTurn take(const Inputs& inputs, Probe& probe, Prepare prepare, Write write)
    {
        std::unique_ptr<Early> early = std::move(early_);
        if (early != nullptr && !(early->probe.inputs == inputs)) {
            early.reset();
        }
        if (early != nullptr) {
            probe = early->probe;
            if (probe.reused) {
                return ProbeTurn::Reused;
            }
            return ranOrFailed(early->script.wait(), probe);
        }
        probe = Probe();
        probe.inputs = inputs;
        if (!prepare(probe, false)) {
            return ProbeTurn::Failed;
        }
        if (probe.reused) {
            return ProbeTurn::Reused;
        }
        dropProbeRecord(probe.recordPath);
        if (!write(probe, false)) {
            return ProbeTurn::Failed;
        }
        return ranOrFailed(runScript(probe.scriptPath), probe);
    }

    // Waits for a started probe and drops its output.
    void drop() { early_.reset(); }

private:
    struct Early
    {
        Probe probe;
        StartedScript script;
    };

    static ProbeTurn ranOrFailed(int status, const Probe& probe)
    {
        if (status != 0) {
            printErrorWithPath("Failed to invoke file ", probe.scriptPath);
            return ProbeTurn::Failed;
        }
        return ProbeTurn::Ran;
    }

    std::unique_ptr<Early> early_;
};

#endif
