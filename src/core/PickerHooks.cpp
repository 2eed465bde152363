/*
 * Defines the picker hooks, all empty until something assigns them.
 */
#include "PickerHooks.h"

SelectGoodsFn SelectGoodsHook;
SelectRecordFn SelectCustomHook;
SelectRecordFn SelectEmpHook;
SelectClassFn SelectClassHook;
ShowGroupFn ShowGroupHook;
