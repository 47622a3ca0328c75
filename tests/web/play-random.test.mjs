// Seeded sequences of what players do, in both engine modes: moves, take backs, new games asked
// for and confirmed or not, resignations, draw offers, positions and games loaded, levels
// changed, the positions stepped through, reloads at any moment (some while the engine starts
// slowly) and a second tab acting on the same game. After every step, in each tab that shows
// itself: the stored game is the game shown; the PGN is a legal game whose result agrees with
// its last position and its outcome; no move comes after a result; no clock runs outside a game
// or stands below zero; no page error.
//
// QUELLARK_RANDOM_ACTIONS=N sets the actions per mode (default 50), QUELLARK_RANDOM_SEED the
// first seed; a failure names the seed and the actions that led to it.
import assert from 'node:assert/strict';
import {
  Chess, FIXTURES, WAIT, clickMove, openPage, seededRandom, setField, test,
} from './play-fixtures/page.mjs';

const ACTIONS = Number(process.env.QUELLARK_RANDOM_ACTIONS ?? 50);
const SEED = Number(process.env.QUELLARK_RANDOM_SEED ?? 2512);
const GAME_KEY = 'quellark-play-game';
const FENS = ['4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', 'r3k2r/pppq1ppp/8/8/8/8/PPPQ1PPP/R3K2R b KQkq - 4 12', '7k/5Q2/6K1/8/8/8/8/8 b - - 0 1'];
const PGNS = ['[Event "x"]\n\n1. e4 e5 (1... c5 2. Nf3) 2. Nf3 Nc6 *', '[Result "0-1"]\n\n1. f3 e5 2. g4 Qh4# 0-1', '1. d4 d5 2. c4 {QGD} e6 1/2-1/2'];
// The knobs the wrapped engine reads, kept in the tab's session so that a reload can change them.
const KNOBS = () => { window.engineKnobs = JSON.parse(sessionStorage.getItem('test-knobs') ?? '{}'); };

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// What a tab shows and keeps, read in one go.
const look = (tab) => tab.evaluate((key) => ({
  ...document.body.dataset,
  pgn: document.getElementById('pgn-output').value,
  stored: JSON.parse(localStorage.getItem(key) ?? 'null'),
  clocks: ['clock-white', 'clock-black'].map((id) => ({ ...document.getElementById(id).dataset })),
  takeBack: !document.getElementById('takeback').disabled,
  asking: !document.getElementById('leave-confirm').hidden,
}), GAME_KEY);

function checkPgn(shown, where) {
  const chess = new Chess();
  assert.doesNotThrow(() => chess.loadPgn(shown.pgn), `${where}: the PGN is a legal game\n${shown.pgn}`);
  const result = chess.getHeaders().Result;
  assert.equal(result, shown.result, `${where}: the PGN's result is the page's`);
  assert.ok(shown.pgn.trimEnd().endsWith(result), `${where}: the movetext ends with its result`);
  if (chess.isCheckmate()) assert.equal(result, chess.turn() === 'w' ? '0-1' : '1-0', `${where}: a mate decides the game`);
  else if (chess.isStalemate() || chess.isInsufficientMaterial()) assert.equal(result, '1/2-1/2', `${where}: a draw by the rules`);
  return chess.history();
}

// Every invariant in one tab; `ended` maps a tab's game (its count) to its moves when it ended.
async function check(tab, ended, where) {
  // The store is written as the record changes and the page is drawn at its next frame: the two
  // are compared at a moment when both are done.
  const same = await tab.waitForFunction((key) => {
    const stored = JSON.parse(localStorage.getItem(key) ?? 'null');
    return stored?.pgn === document.getElementById('pgn-output').value;
  }, { timeout: 10_000 }, GAME_KEY).then(() => true, () => false);
  const shown = await look(tab);
  if (!same) assert.equal(shown.stored?.pgn, shown.pgn, `${where}: the stored game is the game shown`);
  const moves = checkPgn(shown, where);
  // A game against the engine is counted anew at each new game, restore and page load.
  const game = shown.gameCount;
  if (shown.phase !== 'free' && ended.has(game)) assert.deepEqual(moves, ended.get(game), `${where}: no move after the result`);
  else if (shown.phase === 'over') ended.set(game, moves);
  shown.moves = moves;
  for (const clock of shown.clocks) {
    if (clock.running === 'true') assert.equal(shown.phase, 'playing', `${where}: a clock runs only in a game`);
    if (clock.ms !== '') assert.ok(Number(clock.ms) >= 0, `${where}: no clock below zero`);
  }
  return shown;
}

// One action chosen with `random` in `tab`; returns its name for the record of the run.
async function act(tab, random, { server, reloadable }) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const shown = await look(tab);
  // A button is pressed if it can be: the game may have ended a moment ago, or may end between
  // the look and the click (the engine's move ends it, say), as under a person's finger.
  const press = async (selector) => {
    const can = () => tab.$eval(selector, (node) => !node.disabled && node.offsetParent !== null);
    if (!(await can())) return false;
    try {
      await tab.click(selector);
      return true;
    } catch (error) {
      if (await can()) throw error;
      return false;
    }
  };
  const answer = async () => {
    await pause(50);
    const yes = random() < 0.5;
    if (!(await press(yes ? '#leave-yes' : '#leave-no'))) return '';
    return yes ? ' yes' : ' no';
  };
  const choice = pick(['move', 'move', 'move', 'move', 'takeback', 'new', 'resign', 'draw', 'fen', 'pgn', 'level', 'nav', 'reload']);
  switch (choice) {
    case 'move': {
      const chess = new Chess(shown.fen);
      const moves = chess.moves({ verbose: true });
      if (!moves.length) return 'move: none';
      const move = pick(moves);
      await clickMove(tab, move.from, move.to);
      // The dialog opens only where the board took the move.
      if (move.promotion && await tab.waitForSelector('#promotion:not([hidden])', { timeout: 1000 }).catch(() => null)) {
        await tab.click(`#promotion button[data-role="${move.promotion}"]`);
      }
      return `move ${move.lan}`;
    }
    case 'takeback':
      if (!shown.takeBack || !(await press('#takeback'))) return 'takeback: none';
      return 'takeback';
    case 'new': {
      await tab.select('#color-select', pick(['w', 'b', 'random']));
      await tab.select('#clock-select', pick(['1+0', '3+2', '5+3']));
      await tab.click('#new-game');
      return `new${await answer()}`;
    }
    case 'resign':
      if (!(await press('#resign'))) return 'resign: none';
      if (random() < 0.5) return `resign no${await press('#resign-no') ? '' : ': gone'}`;
      return `resign yes${await press('#resign-yes') ? '' : ': gone'}`;
    case 'draw':
      return (await press('#offer-draw')) ? 'draw' : 'draw: none';
    case 'fen': {
      const fen = pick(FENS);
      await setField(tab, '#fen-input', fen);
      await tab.click('#load-fen');
      return `fen ${fen}${await answer()}`;
    }
    case 'pgn': {
      const pgn = pick(PGNS);
      await setField(tab, '#pgn-input', pgn);
      await tab.click('#load-pgn');
      return `pgn ${PGNS.indexOf(pgn)}${await answer()}`;
    }
    case 'level': {
      const level = String(1 + Math.floor(random() * 8));
      await tab.select('#level-select', level);
      return `level ${level}`;
    }
    case 'nav': {
      const key = pick(['ArrowLeft', 'ArrowRight', 'Home', 'End']);
      await tab.keyboard.press(key);
      return `nav ${key}`;
    }
    case 'reload': {
      if (!reloadable) return 'reload: none';
      const slow = random() < 0.4;
      await tab.evaluate((slow) => sessionStorage.setItem('test-knobs', JSON.stringify(slow ? { startDelayMs: 1500 } : {})), slow);
      await tab.goto(server.url);
      await tab.waitForSelector('body[data-phase]', WAIT);
      return `reload${slow ? ' while the engine starts slowly' : ''}`;
    }
    default:
      throw new Error(choice);
  }
}

for (const isolation of [true, false]) {
  test(`random player actions keep the game whole, engine ${isolation ? 'shared' : 'fallback'} mode`, { timeout: 600_000 }, async () => {
    const { page, browser, server, errors, close } = await openPage({
      isolation, engineModule: `${FIXTURES}/wrapped-engine.js`, init: KNOBS,
    });
    const random = seededRandom(SEED + (isolation ? 0 : 1));
    const history = [];
    try {
      const other = await browser.newPage();
      const otherErrors = [];
      other.on('pageerror', (error) => otherErrors.push(error.message));
      await other.setBypassServiceWorker(true);
      await other.goto(server.url);
      await other.waitForSelector('body[data-phase]', WAIT);
      const tabs = [{ tab: page, ended: new Map(), name: 'tab 1' }, { tab: other, ended: new Map(), name: 'tab 2' }];
      let front = tabs[0];
      await page.bringToFront();
      for (let step = 1; step <= ACTIONS; step++) {
        // Mostly the first tab; now and then the second one acts on the same game.
        const next = random() < 0.2 ? tabs[1] : tabs[0];
        if (next !== front) {
          front = next;
          await front.tab.bringToFront();
        }
        const before = await look(front.tab);
        const done = await act(front.tab, random, { server, reloadable: front === tabs[0] });
        history.push(`${front.name}: ${done}`);
        const where = `step ${step} (${front.name}: ${done})`;
        if (done.startsWith('reload')) {
          front.ended.clear();
          // A finished game comes back finished, with the moves it had.
          if (before.phase === 'over') {
            const after = await look(front.tab);
            assert.equal(after.phase, 'over', `${where}: a finished game stays finished`);
            assert.equal(after.pgn, before.pgn, `${where}: as it was`);
          }
        }
        await pause(Math.floor(random() * 400));
        await check(front.tab, front.ended, where);
        assert.deepEqual([...errors, ...otherErrors], [], `step ${step}: no page error`);
      }
      // The other tab, once shown, shows the same game.
      for (const each of tabs) {
        await each.tab.bringToFront();
        await check(each.tab, each.ended, `${each.name} at the end`);
      }
      if (process.env.QUELLARK_RANDOM_LOG) console.log(history.join("\n"));
      console.log(`# ${ACTIONS} actions ran clean, engine ${isolation ? 'shared' : 'fallback'} mode, seed ${SEED + (isolation ? 0 : 1)}`);
    } catch (error) {
      error.message += `\nseed ${SEED + (isolation ? 0 : 1)}; actions:\n${history.join('\n')}`;
      throw error;
    } finally {
      await close();
    }
  });
}
