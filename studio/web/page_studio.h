// The studio for the page: quivel's shell with the studio's session, as
// quivel-studio runs it natively, but with the instruments in the page
// (app/web/studio_page.js) instead of a panel drawn over the picture. The
// session, its time control, reloads, recordings and replays are the
// studio's own (studio/); what is here only hands the page what the panel
// would show and passes on what the page's controls ask.
#pragma once

// The studio the page's run makes, which the page's calls take as their
// first argument (Module.studioHandle).
struct PageStudio;

// Reads quivel.cfg from the working directory (the data package's, or the
// text the page last put there), starts the shell and runs the loop, which
// never returns. Returns only when start-up fails: 1, after one line (an
// unusable quivel.cfg, or the step that failed). When the page says it shows
// a notice before a long analysis (Module.onChecking), the start goes on
// after two animation frames instead, and a start that fails then ends the
// run with status 1 after its line.
int runPageStudio();
