// Playing strength for the plain worker, through the options pages written for other engines
// set: UCI_LimitStrength with UCI_Elo, and Skill Level. The engine has no options; this layer
// plays the page's calibrated levels (web/chess/levels.js) instead, the same way the play page does:
//   UCI_LimitStrength true   the level whose measured rating is nearest UCI_Elo (the weaker on a tie)
//   otherwise                the level of Skill Level by SKILL_LEVELS; 20, the default, is full strength
//   Seed N                   the levels' random choices repeat from N (0: not repeatable), restarted
//                            by setting it and by ucinewgame
// At full strength everything but setoption goes to the engine as it came. Below it, a go is the
// level's move: its own searches, at most a thirtieth of the clock's time left when the go has
// clock words; depth, nodes and movetime are not used. The choosing levels (1 to 4) post one info
// line with the chosen move's score and line, the others the engine's own lines. The answer waits
// for ponderhit after `go ponder` and for stop after `go infinite`; stop during the choice answers
// with the best move scored so far. While it chooses it takes only stop and ponderhit: the layer
// above (uci-protocol.js) holds the rest until the answer. The engine has no options, so every
// setoption ends here: an option not listed, or a value not of its kind, gets an info string and
// changes nothing.
//
//   const strength = new Strength({ toEngine: (line) => ..., toPage: (line) => ... });
//   strength.fromPage(line)     one command line from the page, without its newline or carriage return
//   strength.fromEngine(line)   one output line of the engine
import { FULL_STRENGTH, LEVELS, chooseMove, levelById, seededRandom } from '../chess/levels.js';
import { bestmoveLine, parseBestmove, parseInfo } from '../chess/uci-lines.js';
import { EnginePosition } from './uci-position.js';

// Skill Level to level: [the lowest Skill Level of the level, its id].
const SKILL_LEVELS = [[0, 1], [3, 2], [6, 3], [9, 4], [12, 5], [15, 6], [17, 7], [20, 8]];
const MIN_ELO = LEVELS[0].rating;
const MAX_ELO = LEVELS.at(-1).rating;
const MAX_SEED = 2 ** 31 - 1;

export const OPTION_LINES = [
  'option name UCI_LimitStrength type check default false',
  `option name UCI_Elo type spin default ${MAX_ELO} min ${MIN_ELO} max ${MAX_ELO}`,
  'option name Skill Level type spin default 20 min 0 max 20',
  `option name Seed type spin default 0 min 0 max ${MAX_SEED}`,
];

export function levelOfSkill(skill) {
  return levelById(SKILL_LEVELS.findLast(([lowest]) => skill >= lowest)[1]);
}

export function levelOfElo(elo) {
  return LEVELS.reduce((best, level) => (Math.abs(level.rating - elo) < Math.abs(best.rating - elo) ? level : best));
}

const integer = (text) => (/^-?\d+$/.test(text) ? Number(text) : null);
// A whole number from min to max, or null.
const within = (text, min, max) => {
  const number = integer(text);
  return number !== null && number >= min && number <= max ? number : null;
};

// The clock of a go line's words as levels.js takes it, or undefined without one; a time of 0 is
// no clock, as for the engine.
function readClock(words) {
  const value = (word) => integer(words[words.lastIndexOf(word) + 1] ?? '') ?? 0;
  const wtime = words.includes('wtime') ? value('wtime') : 0;
  const btime = words.includes('btime') ? value('btime') : 0;
  if (!wtime && !btime) return undefined;
  return { wtime: wtime || Infinity, btime: btime || Infinity, winc: value('winc'), binc: value('binc') };
}

export class Strength {
  #toEngine;
  #toPage;
  #options = { limitStrength: false, elo: MAX_ELO, skill: 20, seed: 0 };
  #random = Math.random;
  #position = new EnginePosition();
  #choice = null; // the level's move being chosen
  #search = null; // the choice's search that the engine runs: { last, resolve }

  constructor({ toEngine, toPage }) {
    this.#toEngine = toEngine;
    this.#toPage = toPage;
  }

  get level() {
    const { limitStrength, elo, skill } = this.#options;
    return limitStrength ? levelOfElo(elo) : levelOfSkill(skill);
  }

  fromPage(line) {
    if (this.#choice) {
      if (line === 'stop') this.#stop();
      else if (line === 'ponderhit') this.#ponderhit();
      return;
    }
    const words = line.split(' ').filter(Boolean);
    if (words[0] === 'setoption') return this.#setOption(words);
    if (words[0] === 'ucinewgame') this.#restartRandom();
    if (words[0] === 'position') this.#position.read(words);
    if (words[0] === 'go' && this.level.id !== FULL_STRENGTH && this.#position.reached().legalMoves.length) return this.#play(words);
    this.#toEngine(line);
  }

  fromEngine(line) {
    if (line === 'uciok') OPTION_LINES.forEach((option) => this.#toPage(option));
    const search = this.#search;
    if (!search) return this.#toPage(line);
    if (line.startsWith('bestmove')) {
      this.#search = null;
      search.resolve({ bestmove: parseBestmove(line), score: search.last?.score ?? 0, pv: search.last?.pv ?? [] });
      return;
    }
    const info = parseInfo(line);
    if (!info) return this.#toPage(line);
    search.last = info;
    if (this.#choice.level.temperature === null) this.#toPage(line);
  }

  #setOption(words) {
    const valueAt = words.indexOf('value');
    const name = words.slice(2, valueAt < 0 ? undefined : valueAt).join(' ');
    if (words[1] !== 'name' || !name) return this.#toPage('info string setoption needs "name" and an option\'s name; nothing is changed');
    const value = valueAt < 0 ? '' : words.slice(valueAt + 1).join(' ');
    const refuse = (why) => this.#toPage(`info string setoption ${name}: ${why}, not "${value}"; it is unchanged`);
    switch (name.toLowerCase()) {
      case 'uci_limitstrength':
        if (!/^(true|false)$/i.test(value)) return refuse('the value is true or false');
        this.#options.limitStrength = value.toLowerCase() === 'true';
        return;
      case 'uci_elo': {
        // Any rating: the nearest level plays it.
        const elo = within(value, -Infinity, Infinity);
        if (elo === null) return refuse('the value is a whole number');
        this.#options.elo = elo;
        return;
      }
      case 'skill level': {
        const skill = within(value, 0, 20);
        if (skill === null) return refuse('the value is a whole number from 0 to 20');
        this.#options.skill = skill;
        return;
      }
      case 'seed': {
        const seed = within(value, 0, MAX_SEED);
        if (seed === null) return refuse(`the value is a whole number from 0 to ${MAX_SEED}`);
        this.#options.seed = seed;
        this.#restartRandom();
        return;
      }
      default:
        this.#toPage(`info string setoption: there is no option "${name}" (the options are UCI_LimitStrength, UCI_Elo, Skill Level and Seed); nothing is changed`);
    }
  }

  #restartRandom() {
    this.#random = this.#options.seed ? seededRandom(this.#options.seed) : Math.random;
  }

  async #play(words) {
    const level = this.level;
    const choice = {
      level,
      ponder: words.includes('ponder'),
      infinite: words.includes('infinite'),
      stopped: false,
      scored: [], // the choosing levels' moves scored so far: { move, score, pv }
      answer: null, // the line to post once the answer need not wait any more
    };
    this.#choice = choice;
    const { fen, moves } = this.#position;
    const { fen: position, legalMoves } = this.#position.reached();
    const search = (positionLine, goLine, at) => new Promise((resolve) => {
      // A choosing level stops between its searches; the engine's own search is stopped in it.
      if (choice.stopped && level.temperature !== null) return resolve(null);
      this.#search = {
        last: null,
        resolve: (answer) => {
          if (at.moves.length > moves.length) choice.scored.push({ move: at.moves.at(-1), score: -answer.score, pv: [at.moves.at(-1), ...answer.pv] });
          resolve(answer);
        },
      };
      this.#toEngine(positionLine);
      this.#toEngine(goLine);
    });
    let chosen;
    try {
      chosen = await chooseMove({ fen, moves, legalMoves, clock: readClock(words), position }, level, search, this.#random);
    } catch (error) {
      this.#toPage(`info string ${error.message}`);
    }
    chosen ??= choice.scored.reduce((best, move) => (move.score > best.score ? move : best), choice.scored[0] ?? { move: legalMoves[0], pv: [] });
    // The engine holds the position of the last search; it gets the page's again.
    this.#toEngine(`position fen ${fen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`);
    if (level.temperature !== null && chosen.score !== undefined) this.#toPage(`info score cp ${chosen.score} pv ${chosen.pv.join(' ')}`);
    choice.answer = bestmoveLine(chosen.pv?.[0] === chosen.move ? chosen.pv : [chosen.move]);
    this.#post();
  }

  // The answer goes out once it is there and waits neither for ponderhit nor for stop.
  #post() {
    const choice = this.#choice;
    if (!choice.answer || choice.ponder || choice.infinite) return;
    this.#choice = null;
    this.#toPage(choice.answer);
  }

  #ponderhit() {
    this.#choice.ponder = false;
    this.#post();
  }

  #stop() {
    const choice = this.#choice;
    choice.stopped = true;
    choice.ponder = false;
    choice.infinite = false;
    if (choice.level.temperature === null && this.#search) this.#toEngine('stop');
    this.#post();
  }
}
