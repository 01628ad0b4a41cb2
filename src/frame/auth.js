// Start-up gate of the active profile. Profiles have no passwords yet, so
// every profile counts as unlocked and the first draw follows at once; the
// password prompt will replace the body of checkStartupAuth.

let unlocked = true;

export function checkStartupAuth(cb) {
  unlocked = true;
  cb();
}

export function isUnlocked() {
  return unlocked;
}
