// The hull in O(n log n) where every decision of the gift wrap is beyond
// doubt: when no point comes near the line of a hull edge, every candidate
// test accepts or refuses as it would on exact side values, and the wrap's
// answer is the exact hull, whatever the input order. (What is proven is
// each verdict: a refused test may still misjudge the sign of other points
// than the one that refuses it.) Proving that costs less than wrapping;
// where the proof fails, nothing is decided here.
#pragma once

#include "hull/hull.h"

// Fills wrap's hull (hullOrder, hullPosition, hullSize, current, minX) as
// the gift wrap would and returns true, or returns false having changed
// none of them. The coordinates must all be finite, hullPosition all 0.
bool FindHullBeyondDoubt(GiftWrap& wrap);
