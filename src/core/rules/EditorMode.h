// The mode an editor window opens in. The kind table's editor registry names it, so it sits with
// the rules, below the windows that use it.
#pragma once

enum TOpType { otAdd, otEdit, otView };
