#pragma once
// How micro-ohm-meter-cli ends, as scripts see it: one list for the logger and for the
// report program it hands `report` and `verify` to, which exits with the same numbers.

namespace program {

enum ExitStatus {
    Success = 0,
    Failure = 1,          // anything else: a file that cannot be written, an invalid upload
    UsageError = 2,       // bad command, option or value
    NoInstrument = 3,     // none plugged in, none answers, or --device is no hidraw node
    PermissionDenied = 4, // a node refused to be opened
    LinkLost = 5,         // the instrument stopped answering during the run, or ten
                          // samples in a row failed
    InUse = 6,            // another program of ours holds the node, or (capture --append)
                          // is writing the results file
    CaptureFailed = 7,    // capture: the part was judged FAIL-LO or FAIL-HI; under a
                          // plan: the part is FAIL
    NotCaptured = 8,      // capture: no stable reading before the timeout (UNSTABLE); under
                          // a plan: the part is INCOMPLETE
    NotVerified = 9,      // verify, report: a row of the results file does not verify
    Signalled = 10,       // spc: a run rule signals in the files' history
    ConditionalPass = 11, // capture --decision-rule non-binary: CONDITIONAL-PASS (the value
                          // is inside the limits, R ± U crosses one)
    ConditionalFail = 12, // capture --decision-rule non-binary: CONDITIONAL-FAIL-LO or -HI
    NotFitted = 13,       // heatrun: the cooling curve cannot be fitted (too few readings,
                          // readings at or below R∞, no fall), or the cold data is refused
};

} // namespace program
