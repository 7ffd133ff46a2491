/*
 * Gives the module cover base its empty constructor and destructor.
 */
#include "quorvex_comp/comp_module_cover.h"

qvx_CCompModuleCover::qvx_CCompModuleCover() {}

qvx_CCompModuleCover::~qvx_CCompModuleCover() {}
