// The searches: fail-hard negamax over pseudo-legal moves, legality tested after each make.
#include "search/search.h"

#include <cstdio>
#include <cstring>

#include "board/movegen.h"
#include "search/evaluate.h"
#include "search/ordering.h"
#include "board/notation.h"

namespace quellark {

SearchControl control;
SearchHooks hooks;
std::int32_t history[12][64];
Bitboard history_squares[12];

namespace {

// Node entry: count the node and poll every POLL_INTERVAL nodes. True when the node must return.
INLINE_ON_X86_32 inline bool enter_node() {
    ++control.nodes;
    if (++control.poll_counter >= POLL_INTERVAL) {
        hooks.poll();
        if (control.abort_search) return true;
        control.poll_counter = 0;
    }
    return false;
}

// pv = m followed by the child's line, cut so that the buffer always holds its terminator.
inline void set_line(Move* pv, Move m, const Move* child) {
    pv[0] = m;
    int i = 0;
    for (; i < MAX_PV - 2 && child[i]; ++i) pv[i + 1] = child[i];
    pv[i + 1] = 0;
}

inline void credit_history(const Position& pos, Move m, int depth) {
    if (pos.board[move_to(m)] == EMPTY && !is_promotion(m) && move_type(m) != MT_EP_CAPTURE) {
        const int piece = pos.board[move_from(m)];
        history[piece][move_to(m)] += depth;
        history_squares[piece] |= square_bb(move_to(m));
    }
}

// The quiescence node up to its stand-pat test is inline in its caller, since most nodes end
// there; the capture search behind it is out of line.
template <int Us>
int quiesce_captures(Position& pos, int best, int beta, Move* pv);

// A node's lazy terms, which its children leave in the position as they found them. V8 keeps no
// value in a register across a call, so the WebAssembly build reads them from the position again
// where they are used rather than keep a copy through every child's search; GCC's native code is
// better with the copy.
struct TermsCopy {
    LazyTerms terms;
    explicit TermsCopy(const Position& pos) : terms(pos) {}
    const LazyTerms& operator()(const Position&) const { return terms; }
};
struct TermsAtUse {
    explicit TermsAtUse(const Position&) {}
    LazyTerms operator()(const Position& pos) const { return LazyTerms(pos); }
};
#ifdef __wasm__
using NodeTerms = TermsAtUse;
#else
using NodeTerms = TermsCopy;
#endif

// A quiescence child that fails high at its lazy stand-pat score returns beta having changed
// nothing but the node count: when the move is known to be legal and its lazy score to reach the
// child's beta, the child is counted without making the move.
template <int Us>
inline bool child_stands_pat(const Position& pos, const LazyTerms& terms, Move m, bool test, int child_beta) {
    return !test && (move_type(m) == MT_NORMAL || move_type(m) == MT_PAWN_DOUBLE) &&
           lazy_score_reaches_after<Us>(pos, terms, m, child_beta);
}

// The quiet moves of one piece at a depth-1 node, when the child of every one of them would stand
// pat on its lazy score and none needs a legality test: counted together as nodes and legal
// moves, which is all that trying them one by one would do, unless a poll falls among them.
template <int Us>
inline bool count_standing_children(const Position& pos, const LazyTerms& terms, const PieceTargets& piece,
                                    Bitboard exposing, int child_beta, int& legal) {
    if ((exposing & square_bb(piece.from)) || !lazy_score_reaches_after_any_quiet<Us>(pos, terms, piece.from, child_beta))
        return false;
    const int count = count_bits(piece.targets);
    if (control.poll_counter + count >= POLL_INTERVAL) return false;
    control.nodes += count;
    control.poll_counter += count;
    legal += count;
    return true;
}

template <int Us>
inline int quiesce_node(Position& pos, int alpha, int beta, Move* pv) {
    if (enter_node()) return 0;
    pv[0] = 0;
    const int stand = evaluate<Us>(pos, alpha, beta);
    if (stand >= beta) return beta;
    return quiesce_captures<Us>(pos, stand >= alpha ? stand : alpha, beta, pv);
}

template <int Us>
int quiesce_captures(Position& pos, int best, int beta, Move* pv) {
    Move moves[MAX_MOVES];
    int scores[MAX_MOVES];
    const int end = static_cast<int>(generate_captures_for<Us>(pos, moves) - moves);
    if (end == 0) return best;
    order_moves(moves, scores, end, [&pos](Move m) { return capture_score(pos, m); });

    Move child[MAX_PV];
    UndoRecord undo;
    const Bitboard exposing = exposure<Us>(pos).exposing;
    const NodeTerms terms(pos);
    for (int i = 0; i < end; ++i) {
        const Move m = moves[i];
        const bool test = needs_legality_test(m, exposing);
        if (child_stands_pat<Us>(pos, terms(pos), m, test, -best)) {
            if (enter_node()) return 0;
            continue;  // the child's result is best
        }
        make_move<Us>(pos, m, undo);
        if (test && left_in_check<Us>(pos)) {
            unmake_move<Us>(pos, m, undo);
            continue;
        }
        const int v = -quiesce_node<Us ^ 1>(pos, -beta, -best, child);
        unmake_move<Us>(pos, m, undo);
        if (control.abort_search) return 0;
        if (v >= beta) return beta;
        if (v > best) {
            best = v;
            set_line(pv, m, child);
        }
    }
    return best;
}

// Room for the castles and pawn steps (at most 2 + 2 * 8) or the quiet moves of one piece (at
// most a queen's 27). Keeping the node's frame under 4 KB spares the Windows builds a stack probe
// on every call.
constexpr int MAX_UNSCORED = 32;

// A node of depth 1 or more; the children of depth-1 nodes are quiescence nodes.
template <int Us>
int search_node(Position& pos, int ply, int alpha, int beta, int depth, Move* pv) {
    if (enter_node()) return 0;

    pv[0] = 0;  // stays 0 unless a move raises alpha
    int legal = 0;

    Move moves[MAX_MOVES];        // the captures, later the quiet moves that have a history score
    Move unscored[MAX_UNSCORED];  // the castles and pawn steps, later those without a score,
                                  // then the moves of one piece at a time
    int scores[MAX_MOVES];
    PieceTargets pieces[16];      // each piece's quiet targets without a history score
    Move child[MAX_PV];
    UndoRecord undo;

    // Staged supply: captures first; quiet moves are listed only once every capture was tried,
    // and their history scores are read once, when they are listed. The pieces' moves without a
    // score are written out one piece at a time, as they are reached.
    enum Stage { CAPTURES, SCORED_QUIETS, UNSCORED_QUIETS } stage = CAPTURES;
    // The moves of the current stage are next to end; two pointers are fewer values to keep
    // across each child's search than a list and two indices.
    const Move* next = moves;
    const Move* end = generate_captures_for<Us>(pos, moves);
    order_moves(moves, scores, static_cast<int>(end - moves), [&pos](Move m) { return capture_score(pos, m); });
    int unscored_count = 0;
    int piece_count = 0, next_piece = 0;
    const Bitboard exposing = exposure<Us>(pos).exposing;
    const NodeTerms terms(pos);

    while (true) {
        if (next == end) {
            if (stage == CAPTURES) {
                const int listed = static_cast<int>(generate_castles_and_pawn_steps_for<Us>(pos, unscored) - unscored);
                const int scored = order_quiet_moves(pos, unscored, listed, moves, scores, unscored_count);
                piece_count = quiet_piece_targets_for<Us>(pos, pieces);
                next = moves;
                end = moves + order_quiet_piece_moves(pos, pieces, piece_count, moves, scores, scored);
                stage = SCORED_QUIETS;
            } else if (stage == SCORED_QUIETS) {
                next = unscored;
                end = unscored + unscored_count;
                stage = UNSCORED_QUIETS;
            } else if (next_piece < piece_count) {
                const PieceTargets& piece = pieces[next_piece++];
                next = unscored;
                end = depth == 1 && count_standing_children<Us>(pos, terms(pos), piece, exposing, -alpha, legal)
                          ? unscored
                          : emit_targets(piece.from, piece.targets, unscored);
            } else {
                break;
            }
            continue;  // the new stage may be empty
        }
        const Move m = *next++;
        const bool test = needs_legality_test(m, exposing);
        if (depth == 1 && child_stands_pat<Us>(pos, terms(pos), m, test, -alpha)) {
            if (enter_node()) return 0;
            ++legal;  // the child's result is alpha
            continue;
        }
        make_move<Us>(pos, m, undo);
        if (test && left_in_check<Us>(pos)) {
            unmake_move<Us>(pos, m, undo);
            continue;
        }
        const int v = depth == 1 ? -quiesce_node<Us ^ 1>(pos, -beta, -alpha, child)
                                 : -search_node<Us ^ 1>(pos, ply + 1, -beta, -alpha, depth - 1, child);
        unmake_move<Us>(pos, m, undo);
        if (control.abort_search) return 0;
        if (v >= beta) {
            credit_history(pos, m, depth);
            return beta;
        }
        if (v > alpha) {
            alpha = v;
            set_line(pv, m, child);
        }
        ++legal;
    }

    // Whether the side is in check is worked out again here rather than kept across every child.
    if (legal == 0) return exposure<Us>(pos).checked ? ply - MATE : 0;
    if (pv[0]) credit_history(pos, pv[0], depth);
    return alpha;
}

}  // namespace

int quiesce(Position& pos, int alpha, int beta, Move* pv) {
    return pos.side == WHITE ? quiesce_node<WHITE>(pos, alpha, beta, pv) : quiesce_node<BLACK>(pos, alpha, beta, pv);
}

int search(Position& pos, int ply, int alpha, int beta, int depth, Move* pv) {
    if (depth <= 0) return quiesce(pos, alpha, beta, pv);
    return pos.side == WHITE ? search_node<WHITE>(pos, ply, alpha, beta, depth, pv)
                             : search_node<BLACK>(pos, ply, alpha, beta, depth, pv);
}

void think(Position& pos, int max_depth) {
    std::memset(history, 0, sizeof history);
    std::memset(history_squares, 0, sizeof history_squares);
    control.root_depth = 1;
    control.nodes = 0;
    control.poll_counter = 0;
    control.abort_search = 0;
    control.start_time = hooks.now_ms();

    Move best = 0, ponder = 0;
    PvLine pv;
    char pv_text[MAX_PV * 6 + 1];
    char line[sizeof pv_text + 128];
    while (true) {
        const int score = search(pos, 0, -INF, INF, control.root_depth, pv);
        if (control.abort_search) break;
        best = pv[0];
        ponder = best ? pv[1] : 0;
        pv_to_text(pv, pv_text);
        std::snprintf(line, sizeof line, "info depth %d time %lld nodes %llu score cp %d pv %s\n", control.root_depth,
                      static_cast<long long>(hooks.now_ms() - control.start_time),
                      static_cast<unsigned long long>(control.nodes), score, pv_text);
        hooks.emit(line);
        if (control.root_depth >= max_depth) {
            // Nothing is left to search; a budget still running ends the search at once, and
            // otherwise the interface decides when the best move is wanted.
            if (!control.timed_search || control.pondering) hooks.wait_for_release();
            break;
        }
        ++control.root_depth;
    }

    char best_text[6], ponder_text[6];
    move_to_text(best, best_text);
    if (ponder) {
        move_to_text(ponder, ponder_text);
        std::snprintf(line, sizeof line, "bestmove %s ponder %s\n", best_text, ponder_text);
    } else {
        std::snprintf(line, sizeof line, "bestmove %s\n", best_text);
    }
    hooks.emit(line);
}

}  // namespace quellark
