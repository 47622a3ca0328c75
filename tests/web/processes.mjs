// The processes of a browser, read from /proc: which descend from it, and the processor time
// they have used.
import { readFileSync, readdirSync } from 'node:fs';

const CLOCK_TICKS_PER_SECOND = 100; // USER_HZ, the unit of /proc/PID/stat on Linux

// The fields of /proc/PID/stat after the command name (which may hold spaces and parentheses).
function statFields(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

// The ids of every living process below `rootPid`, as strings.
export function descendants(rootPid) {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let parent;
    try {
      parent = statFields(pid)[1];
    } catch {
      continue; // the process has ended
    }
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  const found = [];
  for (const pending = [String(rootPid)]; pending.length;) {
    for (const child of children.get(pending.pop()) ?? []) {
      found.push(child);
      pending.push(child);
    }
  }
  return found;
}

// The processor time (user and system) of `rootPid` and its descendants so far, by process, in
// seconds.
export function cpuSeconds(rootPid) {
  const times = new Map();
  for (const pid of [String(rootPid), ...descendants(rootPid)]) {
    try {
      const fields = statFields(pid);
      times.set(pid, (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS_PER_SECOND);
    } catch { /* the process has ended */ }
  }
  return times;
}

// The processor time used between two readings of cpuSeconds, by the processes that lived
// through both or started in between.
export function cpuSecondsBetween(before, after) {
  let total = 0;
  for (const [pid, seconds] of after) total += seconds - (before.get(pid) ?? 0);
  return total;
}
