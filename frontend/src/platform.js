// The platform the pages run on: the desktop shell when its bridge is present, else the
// browser edition. Both adapters offer the same members (see shell/index.js); the
// windows' logic uses only those.
import shell from './shell/index.js';
import browser from './browser/index.js';

export const platform = shell.available ? shell : browser;
export default platform;
