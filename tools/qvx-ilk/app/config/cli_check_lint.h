// check's lint of the configuration's own values, for the faults that no report tells of while
// the editor works. Detection reads documents under a silent evaluation, so a condition whose
// pattern or field path is malformed changes what its kind does without a word: a malformed
// pattern never matches, so the kind claims nothing; a malformed field path reads as a missing
// field, so the condition fails for every document, or holds for every one (int_cnt = 0). A
// malformed path_pat, which matches no path, is told only once detection runs; a malformed
// name_field_path only when a name is read or set.
//
// The lint reads the configuration's tree itself, as the kinds read it (the root, the multi
// kinds' children, the path and snk kinds' keys, the modules' ident_array entries), silently,
// since the session's load has reported its faults already. It then reports, each located by
// the value at fault:
//   - a malformed str_cond_pat, field_path, path_pat or name_field_path: an error with the
//     host's reason and what the fault does to the kind;
//   - an ident_array entry that the loaded module does not supply: a warning.
//
// qvx_CliLintCfgValues is the first part alone: it reads only the configuration's tree, which the
// session holds already, and makes no object of a module, so every command runs it once after
// the load and stops on what it finds, before a file is classified or written. The ident part
// makes an object of each ident to see whether it exists, and stays check's.
// qvx_CliLintEditorReads, check's alone after a load, covers what the editor reads of each kind
// beyond the module's own keys, as the asset browser meets it: each warned of, located at the
// configuration value at fault (the chunk that lacks a key, where one is missing):
//   - the node and the property editor, made through the environment's supplier as the browser
//     makes them (ilk->CreateNode, ilk->CreateProp), where the kind has one (a path kind has no
//     property editor; an snk kind's node_ident and prop_ident are optional): an ident that no
//     supplier makes, or makes as something else; a component that is not the host's, which the
//     browser cannot show; and every fault that the host's component finds in its parameter (an
//     unknown view, a key it does not take, a value of the wrong kind), named against the host's
//     table of views and keys (editor/editor_params.h);
//   - an icon that is not among the resources ("icons/NAME.svg", kinds/cli_kind_icon.h); a kind
//     without an icon is none of check's business (the key is optional);
//   - a description that holds a control character (a tab, a line break), which no line of text
//     shows as it is.
#pragma once

#include "cli_context.h"

// Both parts, for check: the idents first, then the values.
void qvx_CliLintCfg(qvx_CCliContext &ctx);
// The malformed patterns and field paths, as errors.
void qvx_CliLintCfgValues(qvx_CCliContext &ctx);
// What the editor reads of each kind that the session made, as warnings.
void qvx_CliLintEditorReads(qvx_CCliContext &ctx);
