// The asset browser's page. It talks to the server's JSON API (docs/asset-browser.md lists it)
// and draws everything with DOM calls that set text, never markup, so that no file name or value
// of the project can become part of the page.
'use strict';

// The run's token, sent with every write; reads go with the cookie that the printed address set.
const token = document.querySelector('meta[name="qvx-token"]').content;
// A server restarted with a new token refuses this page: it says so, and asks nothing more.
const RESTARTED = 'The server restarted: open the address it printed.';
const ROW = 28;          // px, as --row in app.css
const OVERSCAN = 12;     // rows drawn above and below the visible ones

const state = {
  project: null,
  kinds: [],
  folders: new Map(),    // path -> {loaded, open, folders: [], files: []}
  mode: 'tree',          // 'tree', 'search', 'conflicts'
  results: [],           // the rows of search and conflicts
  resultNote: '',
  rows: [],              // what the list shows, flattened
  selected: null,        // the selected file's path
  selectedFolder: '',    // where New puts a new document
  item: null,            // the selected file's item, as the server answered
  dirty: new Set(),      // paths of the form's fields that were edited
  writing: 0,            // saves, renames and new documents under way: their answers bring the item
  fieldSetters: new Map(), // a form field's path -> puts values in its inputs (edits kept over a redraw)
  brokenThumbs: new Set(), // path and date of pictures whose thumbnail would not load: drawn with the icon
  seq: null,            // the last change seen; none until the server has given a number
  restarted: false,     // refused for an old token: the server was restarted with a new one
  sort: 'name',
  sortDown: false,
};

const $ = (id) => document.getElementById(id);

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key === 'class') node.className = value;
    else if (key === 'text') node.textContent = value;
    else if (key === 'style') Object.assign(node.style, value);  // through the CSSOM, which the page's policy allows
    else if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

async function api(path, body) {
  if (body !== undefined) state.writing++;
  try {
    return await request(path, body);
  } finally {
    if (body !== undefined) state.writing--;
  }
}

async function request(path, body) {
  const answer = await send(path, body);
  // The new token is printed, never served: the page cannot learn it, and does not try.
  if (tokenRefused(answer)) {
    showRestarted();
    answer.json = {error: RESTARTED};
  }
  return answer;
}

async function send(path, body) {
  const options = body === undefined ? {} : {
    method: 'POST',
    headers: {'Content-Type': 'application/json', 'X-Qvx-Token': token},
    body: JSON.stringify(body),
  };
  let response;
  try {
    response = await fetch(path, options);
  } catch (e) {
    return {ok: false, status: 0, json: {error: 'The server does not answer (is qvx-ilk serve still running?).'}};
  }
  let json = null;
  try { json = await response.json(); } catch (e) { json = {error: `The server answered ${response.status} without JSON.`}; }
  return {ok: response.ok, status: response.status, json};
}

function tokenRefused({status, json}) {
  return status === 403 && !!json && json.token_refused === true;
}

function showRestarted() {
  state.restarted = true;
  $('live').classList.add('off');
  $('live').textContent = RESTARTED;
}

const q = (params) => '?' + new URLSearchParams(params).toString();
const rawUrl = (path) => '/api/raw' + q({path});
const kindOf = (id) => (id >= 0 ? state.kinds[id] : null);
const iconUrl = (kind) => (kind && !kind.icon_warning ? '/api/icon' + q({name: kind.icon}) : '/icons/generic.svg');
const folderOf = (path) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');
// "1 file", "2 files": a count with its noun.
const countedFiles = (cnt) => `${cnt} ${cnt === 1 ? 'file' : 'files'}`;

function sizeText(bytes) {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
}

function dateText(ms) {
  const d = new Date(ms);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

// ---- the project and its kinds ----

let projectTimer = 0;

async function loadProject() {
  const {ok, json} = await api('/api/project');
  if (!ok) return;
  state.project = json;
  state.kinds = json.kinds;
  if (state.seq === null) state.seq = json.seq;
  $('project-root').textContent = json.root;
  drawKinds();
  drawNewMenu();
  const scan = json.scan;
  $('scan').textContent = scan.done
    ? `${countedFiles(scan.files)} indexed in ${scan.seconds.toFixed(2)} s`
    : `Indexing… ${countedFiles(scan.files)} so far`;
  // One timer while the scan runs, however often the project is loaded meanwhile.
  clearTimeout(projectTimer);
  if (!scan.done) projectTimer = setTimeout(loadProject, 1000);
}

function drawKinds() {
  const list = $('kinds');
  const filter = $('filter-kind').value.trim().toLowerCase();
  list.replaceChildren();
  for (const kind of state.kinds) {
    const button = el('button', {type: 'button', class: filter && kind.desc.toLowerCase() === filter ? 'active' : '',
                                 title: kind.icon_warning || `${kind.desc}: ${countedFiles(kind.count)}`,
                                 onclick: () => setKindFilter(kind.desc)},
      el('img', {src: iconUrl(kind), alt: ''}),
      el('span', {text: kind.desc}),
      kind.icon_warning ? el('span', {class: 'warn-mark', text: '⚠', 'aria-label': 'icon not found'}) : null,
      el('span', {class: 'count', text: kind.count}));
    list.append(el('li', {'data-kind': kind.desc}, button));
  }
  list.append(el('li', {'data-kind': 'unclaimed'},
    el('button', {type: 'button', onclick: () => setKindFilter('unclaimed')},
      el('img', {src: '/icons/unclaimed.svg', alt: ''}), el('span', {text: 'Unclaimed'}),
      el('span', {class: 'count', text: state.project ? state.project.unclaimed : ''}))));
}

function setKindFilter(text) {
  const input = $('filter-kind');
  input.value = input.value.toLowerCase() === text.toLowerCase() ? '' : text;
  onFilter();
}

// ---- the list: folders, search results, conflicts ----

async function loadFolder(path) {
  const {ok, json} = await api('/api/folder' + q({path}));
  const folder = state.folders.get(path) || {open: path === ''};
  if (!ok) {
    folder.error = json.error;
    folder.loaded = true;
    folder.folders = [];
    folder.files = [];
  } else {
    Object.assign(folder, {loaded: true, error: null, folders: json.folders, files: json.files});
  }
  state.folders.set(path, folder);
  return folder;
}

function compareFiles(a, b) {
  let order = 0;
  if (state.sort === 'kind') {
    const ka = kindOf(a.kind), kb = kindOf(b.kind);
    order = (ka ? ka.desc : '\uffff').localeCompare(kb ? kb.desc : '\uffff');
  } else if (state.sort === 'size') {
    order = a.size - b.size;
  } else if (state.sort === 'date') {
    order = a.mtime - b.mtime;
  }
  if (order === 0) order = a.name.localeCompare(b.name);
  return state.sortDown ? -order : order;
}

function flatten(path, depth, out) {
  const folder = state.folders.get(path);
  if (!folder || !folder.loaded) return;
  if (folder.error) out.push({type: 'error', depth, text: folder.error});
  const names = [...folder.folders].sort((a, b) => a.name.localeCompare(b.name));
  if (state.sortDown && state.sort === 'name') names.reverse();
  for (const sub of names) {
    const child = state.folders.get(sub.path);
    out.push({type: 'folder', depth, path: sub.path, name: sub.name, open: !!(child && child.open), unopenable: sub.unopenable});
    if (child && child.open) flatten(sub.path, depth + 1, out);
  }
  for (const file of [...folder.files].sort(compareFiles)) out.push({type: 'file', depth, file});
}

function rebuildRows() {
  if (state.mode === 'tree') {
    const rows = [];
    flatten('', 0, rows);
    state.rows = rows;
    const root = state.folders.get('');
    $('list-note').textContent = root && root.loaded ? `${countedFiles(countFiles())} in the open folders` : 'Loading…';
  } else {
    state.rows = [...state.results].sort(compareFiles).map((file) => ({type: 'file', depth: 0, file, showPath: true}));
    $('list-note').textContent = state.resultNote;
  }
  $('tree-space').style.height = `${state.rows.length * ROW}px`;
  drawRows(true);
}

function countFiles() {
  let n = 0;
  for (const row of state.rows) if (row.type === 'file') n++;
  return n;
}

let drawn = new Map();  // row index -> element

function drawRows(all) {
  const tree = $('tree');
  const first = Math.max(0, Math.floor(tree.scrollTop / ROW) - OVERSCAN);
  const last = Math.min(state.rows.length, Math.ceil((tree.scrollTop + tree.clientHeight) / ROW) + OVERSCAN);
  const space = $('tree-space');
  if (all) {
    space.replaceChildren();
    drawn = new Map();
  }
  for (const [index, node] of drawn) {
    if (index < first || index >= last) {
      node.remove();
      drawn.delete(index);
    }
  }
  for (let i = first; i < last; i++) {
    if (drawn.has(i)) continue;
    const node = rowElement(state.rows[i]);
    node.style.top = `${i * ROW}px`;
    space.append(node);
    drawn.set(i, node);
  }
}

function rowElement(row) {
  const indent = {style: {paddingLeft: `${8 + row.depth * 16}px`}};
  if (row.type === 'error') {
    return el('div', {class: 'row', ...indent}, el('span', {class: 'error', text: row.text}));
  }
  if (row.type === 'folder' && row.unopenable) {
    // Its name cannot be sent back to the server: never listed, only explained.
    return el('div', {class: 'row folder unopenable' + (state.selected === row.path ? ' selected' : ''),
                      'data-path': row.path, 'data-type': 'folder', role: 'treeitem', title: row.unopenable, ...indent,
                      onclick: () => showUnopenable(row.name, row.path, row.unopenable)},
      el('span', {class: 'name'},
        el('span', {class: 'twist'}),
        el('img', {class: 'icon', src: '/icons/folder.svg', alt: ''}),
        el('span', {text: row.name}),
        el('img', {class: 'flag', src: '/icons/problem.svg', alt: 'cannot be opened'})),
      el('span', {class: 'kind'}), el('span', {class: 'size'}), el('span', {class: 'date'}));
  }
  if (row.type === 'folder') {
    return el('div', {class: 'row folder' + (state.selectedFolder === row.path && !state.selected ? ' selected' : ''),
                      'data-path': row.path, 'data-type': 'folder', role: 'treeitem',
                      'aria-expanded': String(row.open), ...indent, onclick: () => toggleFolder(row.path)},
      el('span', {class: 'name'},
        el('span', {class: 'twist', text: row.open ? '▾' : '▸'}),
        el('img', {class: 'icon', src: '/icons/folder.svg', alt: ''}),
        el('span', {text: row.name})),
      el('span', {class: 'kind'}), el('span', {class: 'size'}), el('span', {class: 'date'}));
  }
  const file = row.file;
  const kind = kindOf(file.kind);
  const claims = file.claims.map((id) => state.kinds[id].desc);
  const icon = kind ? iconUrl(kind) : '/icons/unclaimed.svg';
  const thumbKey = `${file.path}\n${file.mtime}`;
  const thumbFailed = state.brokenThumbs.has(thumbKey);
  const thumbFlag = () => el('img', {class: 'flag thumb-flag', src: '/icons/problem.svg', alt: 'no thumbnail',
                                     title: 'The picture could not be loaded for its thumbnail.'});
  // A name the server cannot be asked for has no thumbnail to load.
  const picture = kind && kind.view === 'image' && !thumbFailed && !file.unopenable
    ? el('img', {class: 'thumb', src: rawUrl(file.path), alt: '', loading: 'lazy',
                 onerror: (e) => {
                   // Over the read limit or unreadable: the kind's icon, and a flag that says why.
                   state.brokenThumbs.add(thumbKey);
                   const img = e.target;
                   img.className = 'icon';
                   img.src = icon;
                   img.closest('.row').classList.add('thumb-failed');
                   if (!file.problem) img.parentNode.append(thumbFlag());
                 }})
    : el('img', {class: 'icon', src: icon, alt: ''});
  return el('div', {class: 'row file' + (state.selected === file.path ? ' selected' : '') + (thumbFailed ? ' thumb-failed' : ''),
                    'data-path': file.path, 'data-type': 'file', 'data-kind': kind ? kind.desc : '', role: 'treeitem', ...indent,
                    title: file.unopenable || file.problem ||
                           (claims.length > 1 ? `Claimed by ${claims.join(', ')}` : file.path),
                    onclick: () => select(file.path, undefined, file)},
    el('span', {class: 'name'},
      el('span', {class: 'twist'}),
      picture,
      el('span', {text: row.showPath ? file.path : file.name}),
      file.problem || file.unopenable ? el('img', {class: 'flag', src: '/icons/problem.svg', alt: 'could not be read'})
        : thumbFailed ? thumbFlag() : null),
    el('span', {class: 'kind' + (kind ? '' : ' none'),
                text: state.mode === 'conflicts' ? claims.map((c, i) => (i ? c : '*' + c)).join(', ')
                                                : kind ? kind.desc : 'unclaimed'}),
    el('span', {class: 'size', text: sizeText(file.size)}),
    el('span', {class: 'date', text: dateText(file.mtime)}));
}

async function toggleFolder(path) {
  state.selectedFolder = path;
  let folder = state.folders.get(path);
  if (!folder || !folder.loaded) {
    folder = await loadFolder(path);
    folder.open = true;
  } else {
    folder.open = !folder.open;
  }
  rebuildRows();
}

async function openTo(path) {
  // Opens every folder above path, loading what is not loaded.
  const steps = path.split('/');
  let at = '';
  for (let i = 0; i < steps.length - 1; i++) {
    at = at ? `${at}/${steps[i]}` : steps[i];
    let folder = state.folders.get(at);
    if (!folder || !folder.loaded) folder = await loadFolder(at);
    folder.open = true;
  }
}

function scrollToPath(path) {
  const index = state.rows.findIndex((row) => row.type === 'file' && row.file.path === path);
  if (index < 0) return;
  const tree = $('tree');
  if (index * ROW < tree.scrollTop || (index + 1) * ROW > tree.scrollTop + tree.clientHeight)
    tree.scrollTop = Math.max(0, index * ROW - tree.clientHeight / 3);
  drawRows(true);
}

let filterTimer = 0;
// Searches and the list of conflicts may be answered out of order: only the latest one asked is shown.
let listAsked = 0;

function onFilter() {
  clearTimeout(filterTimer);
  filterTimer = setTimeout(runFilter, 150);
}

async function runFilter() {
  const asked = ++listAsked;
  const name = $('filter-name').value.trim();
  const kind = $('filter-kind').value.trim();
  drawKinds();
  if (!name && !kind) {
    if (state.mode === 'search') setMode('tree');
    return;
  }
  const {ok, json} = await api('/api/search' + q({name, kind}));
  if (!ok || asked !== listAsked) return;
  state.mode = 'search';
  state.results = json.files;
  const what = [name && `named *${name}*`, kind && `of kind *${kind}*`].filter(Boolean).join(' ');
  state.resultNote = `${countedFiles(json.total)} ${what}` + (json.truncated ? ` (the first ${json.files.length} shown)` : '') +
                     (json.scan_done ? '' : ' so far (the index is still being made)');
  markViews();
  rebuildRows();
}

async function setMode(mode) {
  const asked = ++listAsked;
  state.mode = mode;
  if (mode === 'conflicts') {
    const {ok, json} = await api('/api/conflicts');
    if (!ok || asked !== listAsked) return;
    state.results = json.files;
    state.resultNote = `${countedFiles(json.files.length)} that more than one kind claims (the first named wins)` +
                       (json.scan_done ? '' : ', so far');
  }
  if (mode === 'tree') {
    $('filter-name').value = '';
    $('filter-kind').value = '';
    drawKinds();
  }
  markViews();
  rebuildRows();
}

function markViews() {
  $('view-tree').classList.toggle('active', state.mode === 'tree');
  $('view-conflicts').classList.toggle('active', state.mode === 'conflicts');
}

// ---- the selected file: its node and its property editor ----

// Whether the form's unsaved edits may go: none, or the user says so.
function mayDropEdits(what) {
  if (!state.dirty.size || !state.item) return true;
  const n = state.dirty.size;
  return confirm(`${state.item.file.path} has ${n} unsaved edited field${n > 1 ? 's' : ''}. ` +
                 `Discard ${n > 1 ? 'them' : 'it'} and ${what}?`);
}

async function select(path, keepMessage, file) {
  if (file && file.unopenable) return showUnopenable(file.name, file.path, file.unopenable);
  if (path !== state.selected && !mayDropEdits(`open ${path}`)) return;
  state.selected = path;
  state.selectedFolder = folderOf(path);
  drawRows(true);
  const {ok, json} = await api('/api/item' + q({path}));
  if (state.selected !== path) return;
  if (!ok) {
    $('panel').replaceChildren(el('p', {class: 'error', text: json.error}));
    return;
  }
  showItem(json, keepMessage);
}

// A file or folder whose name is not UTF-8: the server cannot be asked for it by the name it
// listed, so the panel says why and nothing is requested.
function showUnopenable(name, path, reason) {
  if (path !== state.selected && !mayDropEdits(`show ${path}`)) return;
  state.selected = path;
  state.selectedFolder = folderOf(path);
  state.item = null;
  state.dirty.clear();
  state.fieldSetters.clear();
  drawRows(true);
  $('panel').replaceChildren(el('h2', {}, el('img', {src: '/icons/problem.svg', alt: ''}), el('span', {text: name})),
    el('div', {class: 'path', text: path}),
    el('h3', {text: 'Cannot be opened'}), el('p', {class: 'error', id: 'unopenable', text: reason}));
}

// message shows at the top, or beside the control that brought it (at: 'save' or 'rename'), in view.
function showItem(item, message, at) {
  state.item = item;
  state.dirty.clear();
  state.fieldSetters.clear();
  const file = item.file;
  const kind = kindOf(file.kind);
  const panel = $('panel');
  const parts = [
    el('h2', {}, el('img', {src: kind ? iconUrl(kind) : '/icons/unclaimed.svg', alt: ''}), el('span', {text: file.name})),
    el('div', {class: 'path', text: file.path}),
    el('div', {class: 'muted', text: `${kind ? kind.desc : 'Unclaimed'} · ${sizeText(file.size)} · ${dateText(file.mtime)}`}),
  ];
  const notice = message ? el('div', {class: 'notice', id: 'notice', text: message}) : null;
  if (notice && !at) parts.push(notice);
  if (kind && kind.icon_warning) parts.push(el('p', {class: 'warning', text: kind.icon_warning}));
  if (file.problem) {
    parts.push(el('h3', {text: 'Could not be read'}), el('p', {class: 'error', id: 'problem', text: file.problem}));
  }
  if (file.claims.length > 1) {
    parts.push(el('h3', {text: 'Claimed by'}),
      el('ol', {class: 'claims', id: 'claims'}, file.claims.map((id, i) =>
        el('li', {class: i === 0 ? 'winner' : '', text: state.kinds[id].desc + (i === 0 ? ' (wins)' : '')}))));
  }
  if (!kind) {
    parts.push(el('p', {class: 'muted', text: file.problem ? 'No kind claims this file, since it could not be read.'
                                                           : 'No kind claims this file.'}));
    panel.replaceChildren(...parts);
    return;
  }
  parts.push(el('h3', {text: 'Node'}), nodeView(item.node || {error: 'The kind made no node.'}, file));
  if (item.doc) parts.push(docSection(item));
  panel.replaceChildren(...parts);
  const wave = panel.querySelector('canvas.wave');
  if (wave) drawWave(wave, item.node.peaks);
  if (notice && at) {
    const place = at === 'rename' ? $('rename-error') : $('save-error');
    if (place) place.after(notice);
    else panel.prepend(notice);
    notice.scrollIntoView({block: 'nearest'});
  }
}

function nodeView(node, file) {
  const box = el('div', {id: 'node-view', 'data-view': node.view || ''});
  if (node.error) {
    box.append(el('div', {class: 'view-line', text: node.view ? `View: ${node.view}` : 'No view'}),
               el('p', {class: 'error', id: 'node-error', text: node.error}));
    return box;
  }
  if (node.engine) {
    box.append(el('div', {class: 'view-line', id: 'engine-line',
      text: `View: ${node.view} (drawn by the engine in the editor; here the document's tree)`}), snkTree(node.tree, node.truncated));
    return box;
  }
  box.append(el('div', {class: 'view-line', text: `View: ${node.view}`}));
  if (node.view === 'image') {
    box.append(el('img', {class: 'picture', src: rawUrl(file.path), alt: file.name}),
               el('p', {id: 'image-size', text: `${node.format.toUpperCase()}, ${node.width} × ${node.height} px`}));
  } else if (node.view === 'waveform') {
    const audio = el('audio', {src: rawUrl(file.path), preload: 'none'});
    box.append(el('canvas', {class: 'wave', width: 600, height: 120}),
      el('p', {id: 'wave-info', text: `${node.sample_rate} Hz · ${node.channels} channel${node.channels > 1 ? 's' : ''} · ` +
                                      `${node.bits} bits · ${node.seconds.toFixed(3)} s`}),
      el('button', {type: 'button', id: 'play', onclick: () => { audio.currentTime = 0; audio.play(); }}, '▶ Play'), audio);
  } else if (node.view === 'text') {
    const code = el('div', {class: 'code', id: 'text-view'});
    node.lines.forEach((line, i) => code.append(el('span', {class: 'ln', text: i + 1}), el('span', {class: 'tx', text: line || ' '})));
    box.append(code);
    if (node.truncated) box.append(el('p', {class: 'muted', text: `The first ${node.lines.length} of ${node.line_cnt} lines.`}));
  } else if (node.view === 'table') {
    if (node.truncated) box.append(tooLarge('view-truncated'));
    if (node.pairs.length) {
      box.append(el('table', {class: 'data'}, node.pairs.map((pair) =>
        el('tr', {}, el('th', {text: pair.name}),
          el('td', {}, pair.values.join(' '), pair.values_left_out ? [' ', leftOut(pair.values_left_out, 'value')] : null)))));
    }
    for (const table of node.tables) {
      box.append(el('div', {class: 'muted', text: table.name}),
        el('table', {class: 'data', 'data-field': table.name},
          el('tr', {}, table.columns.map((c) => el('th', {text: c}))),
          table.rows.map((cells) => el('tr', {}, cells.map((c) => el('td', {text: c}))))));
      if (table.rows_left_out) box.append(el('p', {class: 'muted', 'data-rows-left-out': table.name},
                                             leftOut(table.rows_left_out, 'row')));
    }
  } else if (node.view === 'list') {
    if (node.truncated) box.append(tooLarge('view-truncated'));
    box.append(listItems(node.items));
  }
  if (node.fields_left_out) box.append(el('p', {class: 'muted', id: 'view-fields-left-out'}, leftOut(node.fields_left_out, 'field')));
  return box;
}

function listItems(items) {
  return el('ul', {class: 'vals list-view'}, items.map((item) =>
    el('li', {}, el('strong', {text: item.name}),
      item.values.length === 1 ? ` ${item.values[0]}` : '',
      item.values.length > 1 ? el('ul', {class: 'vals'}, item.values.map((v) => el('li', {text: v}))) : null,
      item.chunks.map((chunk) => listItems(chunk)),
      item.values_left_out ? [' ', leftOut(item.values_left_out, 'value')] : null)));
}

function snkTree(chunk, truncated) {
  const root = el('div', {class: 'tree', id: 'snk-tree'});
  const fieldLines = (c, into) => {
    for (const field of c.fields) {
      const line = el('div', {class: 'field'}, el('span', {text: field.name}));
      const onlyChunks = field.chunks.length && !field.ints.length && !field.floats.length && !field.strs.length;
      // Values of a field of chunks alone that were cut are counted after the chunks shown.
      const cutAfter = onlyChunks && field.values_left_out;
      const add = (type, values, cls) => {
        if (!values.length) return;
        line.append(' ', el('span', {class: 'type', text: type}));
        values.forEach((v) => line.append(' ', el('span', {class: cls, text: cls === 'str' ? JSON.stringify(v) : v})));
      };
      add('int', field.ints, 'num');
      add('float', field.floats, 'num');
      add('string', field.strs, 'str');
      if (field.values_left_out && !cutAfter) line.append(' ', leftOut(field.values_left_out, 'value'));
      if (!field.ints.length && !field.floats.length && !field.strs.length && !field.chunks.length && !field.values_left_out)
        line.append(el('span', {class: 'type', text: '(no values)'}));
      if (!onlyChunks) into.append(line);
      field.chunks.forEach((sub, i) => {
        const details = el('details', {open: true},
          el('summary', {text: `${field.name}${field.chunks.length > 1 ? ` [${i}]` : ''} ` +
                               `{ ${sub.fields.length + (sub.fields_left_out || 0)} fields }`}));
        fieldLines(sub, details);
        into.append(details);
      });
      if (cutAfter) into.append(el('div', {class: 'field'}, el('span', {text: field.name}), ' ', leftOut(field.values_left_out, 'value')));
    }
    if (c.fields_left_out) into.append(el('div', {class: 'field'}, leftOut(c.fields_left_out, 'field')));
  };
  if (truncated) root.append(tooLarge('tree-truncated'));
  fieldLines(chunk, root);
  return root;
}

// What a document too large to show whole leaves out, where it does.
function leftOut(count, what) {
  return el('span', {class: 'left-out', text: `${count} more ${what}${count > 1 ? 's' : ''} not shown`});
}

function tooLarge(id) {
  return el('p', {class: 'warning', id, text: 'The document is too large to show whole: what is left out is marked.'});
}

function drawWave(canvas, peaks) {
  const g = canvas.getContext('2d');
  const w = canvas.width, h = canvas.height, mid = h / 2;
  g.fillStyle = '#0f172a';
  g.fillRect(0, 0, w, h);
  g.strokeStyle = '#38bdf8';
  g.beginPath();
  peaks.forEach(([low, high], i) => {
    const x = (i + 0.5) * w / peaks.length;
    g.moveTo(x, mid - high * mid * 0.95);
    g.lineTo(x, mid - low * mid * 0.95 + 1);
  });
  g.stroke();
}

function docSection(item) {
  const section = el('div', {id: 'doc'});
  const doc = item.doc;
  const kind = kindOf(item.file.kind);
  if (doc.error) {
    section.append(el('h3', {text: 'Document'}), el('p', {class: 'error', id: 'doc-error', text: doc.error}));
    return section;
  }
  if (kind.has_name) {
    const input = el('input', {type: 'text', id: 'rename-input', value: doc.name || '', spellcheck: 'false',
                               'aria-label': 'Name'});
    section.append(el('h3', {text: 'Name'}));
    if (doc.name_error) section.append(el('p', {class: 'error', text: doc.name_error}));
    section.append(el('div', {class: 'rename'}, input,
        el('button', {type: 'button', id: 'rename-btn', onclick: () => rename(input.value)}, 'Rename')),
      el('p', {class: 'error', id: 'rename-error', hidden: true}));
  }
  if (item.prop) section.append(el('h3', {text: `Properties (${doc.format})`}), propForm(item.prop));
  return section;
}

// ---- the property editor's form ----

function propForm(prop) {
  const form = el('form', {class: 'props', id: 'prop-form', onsubmit: (e) => { e.preventDefault(); save(); }});
  if (prop.error) form.append(el('p', {class: 'warning', text: prop.error}));
  if (prop.truncated) form.append(tooLarge('prop-truncated'));
  const fieldRows = (chunk, prefix, into) => {
    for (const field of chunk.fields || []) {
      const path = prefix + field.name;
      const hasValues = field.ints.length || field.floats.length || field.strs.length;
      // A field of chunks alone that was cut says so after the last chunk shown, where they stop.
      const cutAfter = !hasValues && field.chunks.length && field.values_left_out;
      if ((hasValues || !field.chunks.length) && !cutAfter) into.append(propRow(field, path));
      field.chunks.forEach((sub, i) => {
        const set = el('fieldset', {}, el('legend', {text: field.chunks.length > 1 ? `${field.name} [${i}]` : field.name}));
        fieldRows(sub, `${path}[${i}]/`, set);
        into.append(set);
      });
      if (cutAfter) into.append(propRow(field, path));
    }
    if (chunk.fields_left_out) into.append(el('p', {class: 'muted'}, leftOut(chunk.fields_left_out, 'field')));
  };
  // The fields are put together outside the form and go in at once: a form takes its controls in
  // one at a time at a cost that grows with those it has, which made a large document's form
  // take minutes.
  const fields = el('div', {class: 'prop-fields'});
  fieldRows(prop, '', fields);
  form.append(fields);
  form.append(el('div', {class: 'buttons'},
    el('button', {type: 'submit', class: 'primary', id: 'save-btn'}, 'Save'),
    el('button', {type: 'button', id: 'reload-btn', onclick: () => select(state.selected)}, 'Reload')),
    el('p', {class: 'error', id: 'save-error', hidden: true}));
  return form;
}

function propRow(field, path) {
  const row = el('div', {class: 'prop', 'data-field': path});
  const vals = el('div', {class: 'vals'});
  row.append(el('label', {text: field.name, title: `${path} (line ${field.line})`}), vals);
  if (field.values_left_out) {
    // Saving it would drop the values that were not sent: shown, not editable.
    row.classList.add('read-only');
    for (const [kind, values] of [['int', field.ints], ['float', field.floats], ['str', field.strs]])
      for (const v of values) vals.append(el('input', {type: 'text', class: kind, value: String(v), readonly: true,
                                                       'aria-label': `${path} (${kind})`}));
    vals.append(leftOut(field.values_left_out, 'value'));
    if (vals.querySelector('input')) vals.append(el('span', {class: 'muted', text: '(too many to edit here)'}));
    return row;
  }
  const markDirty = () => { state.dirty.add(path); row.classList.add('dirty'); };
  const addInput = (kind, value, before) => {
    const input = el('input', {type: 'text', class: kind, 'data-kind': kind, value: String(value), spellcheck: 'false',
                               'aria-label': `${path} (${kind})`, oninput: markDirty});
    const wrap = el('span', {class: 'val'}, input,
      el('button', {type: 'button', class: 'mini', title: 'Remove this value',
                    onclick: () => { wrap.remove(); markDirty(); }}, '−'));
    vals.insertBefore(wrap, before || null);
  };
  field.ints.forEach((v) => addInput('int', v));
  field.floats.forEach((v) => addInput('float', v));
  field.strs.forEach((v) => addInput('str', v));
  // A field keeps its kinds: the one it holds gets another value; an empty field may take any.
  const kinds = [field.ints.length && 'int', field.floats.length && 'float', field.strs.length && 'str'].filter(Boolean);
  const adders = (kinds.length ? kinds : ['int', 'float', 'str']).map((kind) =>
    el('button', {type: 'button', class: 'mini', title: `Add a ${kind} value`,
                  onclick: (e) => { addInput(kind, kind === 'str' ? '' : kind === 'int' ? 0 : '0.0', e.target); markDirty(); }},
      `+ ${kind}`));
  adders.forEach((a) => vals.append(a));
  state.fieldSetters.set(path, (edit) => {
    vals.querySelectorAll('.val').forEach((wrap) => wrap.remove());
    const first = vals.querySelector('button');
    edit.ints.forEach((v) => addInput('int', v, first));
    edit.floats.forEach((v) => addInput('float', v, first));
    edit.strs.forEach((v) => addInput('str', v, first));
    markDirty();
  });
  return row;
}

// Puts edits back into a form drawn anew; answers those whose field is not in it.
function restoreEdits(edits) {
  const lost = [];
  for (const edit of edits) {
    const setter = state.fieldSetters.get(edit.field);
    if (setter) setter(edit);
    else lost.push(edit.field);
  }
  return lost;
}

function formEdits() {
  const edits = [];
  for (const path of state.dirty) {
    const row = document.querySelector(`.prop[data-field="${CSS.escape(path)}"]`);
    if (!row) continue;
    const edit = {field: path, ints: [], floats: [], strs: []};
    for (const input of row.querySelectorAll('input[data-kind]')) {
      const kind = input.dataset.kind;
      if (kind === 'int') edit.ints.push(input.value.trim());
      else if (kind === 'float') edit.floats.push(input.value.trim());
      else edit.strs.push(input.value);
    }
    edits.push(edit);
  }
  return edits;
}

function showSaveError(json, target) {
  const box = $(target);
  box.hidden = false;
  box.replaceChildren(json.error);
  for (const report of json.reports || []) box.append('\n', report);
  if (json.changed) {
    box.append(' ', el('button', {type: 'button', id: 'reload-changed', onclick: () => select(state.selected)}, 'Reload'));
  }
  for (const [path, text] of Object.entries(json.field_errors || {})) {
    const row = document.querySelector(`.prop[data-field="${CSS.escape(path)}"]`);
    if (!row) continue;
    row.querySelectorAll('input').forEach((input) => input.classList.add('invalid'));
    row.append(el('div', {class: 'error field-error', text}));
  }
}

async function save(force) {
  const item = state.item;
  document.querySelectorAll('.field-error').forEach((n) => n.remove());
  document.querySelectorAll('input.invalid').forEach((n) => n.classList.remove('invalid'));
  const {ok, json} = await api('/api/save', {path: item.file.path, version: item.version, edits: formEdits(), force: !!force});
  if (ok) {
    const note = json.unchanged ? 'Nothing to save: the values are as they were.'
      : json.rewritten ? 'Saved. The document was written anew in its canonical form (its comments could not be kept).'
      : 'Saved.';
    showItem(json.item, note, 'save');
    return;
  }
  if (json.kind_guard && confirm(`${json.error}\n\nSave anyway?`)) return save(true);
  showSaveError(json, 'save-error');
  $('save-error').scrollIntoView({block: 'nearest'});
}

async function rename(name, force) {
  const item = state.item;
  const edits = formEdits();
  const {ok, json} = await api('/api/rename', {path: item.file.path, version: item.version, name, force: !!force});
  if (ok) {
    const done = json.unchanged ? `The name is "${name}" already.` : `Renamed to "${name}".`;
    if (state.selected !== item.file.path) return;
    showItem(json.item, done, 'rename');
    // The form is drawn from the renamed document: the edits not yet saved go back in.
    const lost = restoreEdits(edits);
    if (edits.length) {
      $('notice').textContent = `${done} Your unsaved edits are kept in the form` +
        (lost.length ? `, except ${lost.join(', ')}, which the document no longer has.` : '.');
    }
    return;
  }
  if (json.kind_guard && confirm(`${json.error}\n\nRename anyway?`)) return rename(name, true);
  showSaveError(json, 'rename-error');
  $('rename-error').scrollIntoView({block: 'nearest'});
}

// ---- new documents ----

function drawNewMenu() {
  const menu = $('new-menu');
  menu.replaceChildren();
  state.kinds.forEach((kind, id) => {
    if (!kind.new_file) return;
    menu.append(el('li', {}, el('button', {type: 'button', 'data-kind': kind.desc, onclick: () => newDialog(id)},
      el('img', {src: iconUrl(kind), alt: ''}), el('span', {text: kind.desc}))));
  });
}

function toggleNewMenu(show) {
  const menu = $('new-menu');
  menu.hidden = show === undefined ? !menu.hidden : !show;
  $('new-btn').setAttribute('aria-expanded', String(!menu.hidden));
}

function newDialog(id) {
  toggleNewMenu(false);
  const kind = state.kinds[id];
  const folder = state.selectedFolder;
  $('dialog-title').textContent = `New ${kind.desc}`;
  $('dialog-label').textContent = `File name in ${folder || 'the project root'}`;
  const input = $('dialog-input');
  input.value = kind.new_name || '';
  $('dialog-error').hidden = true;
  $('dialog').hidden = false;
  input.focus();
  const dot = input.value.lastIndexOf('.');
  input.setSelectionRange(0, dot > 0 ? dot : input.value.length);
  $('dialog-form').onsubmit = async (e) => {
    e.preventDefault();
    if (!mayDropEdits('open the new document')) return;
    const {ok, json} = await api('/api/new', {kind: id, folder, file: input.value.trim()});
    if (!ok) {
      const box = $('dialog-error');
      box.hidden = false;
      box.replaceChildren(json.error, ...(json.reports || []).map((r) => '\n' + r));
      return;
    }
    $('dialog').hidden = true;
    if (!json.item) {
      // Made, but left out of the view by the project's ignore rules.
      $('panel').replaceChildren(el('div', {class: 'notice', id: 'notice', text: `Created ${json.path}. ${json.warning}`}));
      state.selected = null;
      loadProject();
      return;
    }
    if (state.mode !== 'tree') await setMode('tree');
    await openTo(json.path);
    await loadFolder(folderOf(json.path));
    rebuildRows();
    state.selected = json.path;
    scrollToPath(json.path);
    showItem(json.item, json.warning ? `Created. ${json.warning}` : `Created ${json.path}.`);
    loadProject();
  };
}

// ---- live: what changes on disk shows here ----

let refreshTimer = 0;
const toRefresh = new Set();

async function refresh() {
  const folders = [...toRefresh];
  toRefresh.clear();
  for (const path of folders) {
    const folder = state.folders.get(path);
    if (folder && folder.loaded) await loadFolder(path);
  }
  if (state.mode === 'search') await runFilter();
  else if (state.mode === 'conflicts') await setMode('conflicts');
  else rebuildRows();
  loadProject();
}

function onChanges(changes, reset) {
  if (reset) for (const path of state.folders.keys()) toRefresh.add(path);
  for (const change of changes) {
    if (change.what === 'scan') continue;
    toRefresh.add(folderOf(change.path));
    // New rules, or a new git index (what git tracks is shown whatever the rules say), may
    // change any folder below theirs.
    if (change.what === 'rules') {
      const top = change.path === '.git/index' ? '' : folderOf(change.path);
      for (const path of state.folders.keys())
        if (top === '' || path === top || path.startsWith(top + '/')) toRefresh.add(path);
    }
    const own = state.writing > 0 || (state.item && change.version === state.item.version);
    if (change.path === state.selected && !own) {
      if (change.what === 'deleted') {
        $('panel').replaceChildren(el('p', {class: 'banner bad', id: 'deleted-banner', text: `${change.path} was deleted on disk.`}));
        state.selected = null;
      } else if ($('unopenable')) {
        // A name that cannot be opened has nothing to reload.
      } else if (state.dirty.size) {
        if (!$('changed-banner'))
          $('panel').prepend(el('div', {class: 'banner', id: 'changed-banner'},
            'This file was changed on disk since it was shown; your edits are not saved.',
            el('button', {type: 'button', onclick: () => select(state.selected)}, 'Reload')));
      } else {
        select(state.selected, 'Reloaded: the file was changed on disk.');
      }
    }
  }
  clearTimeout(refreshTimer);
  refreshTimer = setTimeout(refresh, 50);
}

async function poll() {
  for (;;) {
    try {
      // No since until the server has given a number: it then answers with everything to reload.
      const response = await fetch('/api/changes' + (state.seq === null ? '' : q({since: state.seq})));
      const json = await response.json();
      if (tokenRefused({status: response.status, json})) {
        showRestarted();
        return;
      }
      // Any answer but a list of changes is retried after a pause, never at once.
      if (!response.ok || !Number.isInteger(json.seq)) throw new Error(json.error || `answered ${response.status}`);
      $('live').classList.remove('off');
      $('live').textContent = 'live';
      if (json.seq !== state.seq || json.reset) {
        state.seq = json.seq;
        onChanges(json.changes, json.reset);
      }
    } catch (e) {
      if (state.restarted) return;
      $('live').classList.add('off');
      $('live').textContent = 'offline';
      await new Promise((resolve) => setTimeout(resolve, 2000));
    }
  }
}

// ---- start ----

function start() {
  $('tree').addEventListener('scroll', () => requestAnimationFrame(() => drawRows(false)));
  window.addEventListener('resize', () => drawRows(false));
  $('filter-name').addEventListener('input', onFilter);
  $('filter-kind').addEventListener('input', onFilter);
  $('sort').addEventListener('change', (e) => { state.sort = e.target.value; rebuildRows(); });
  $('sort-dir').addEventListener('click', (e) => {
    state.sortDown = !state.sortDown;
    e.target.textContent = state.sortDown ? '↑' : '↓';
    rebuildRows();
  });
  $('view-tree').addEventListener('click', () => setMode('tree'));
  $('view-conflicts').addEventListener('click', () => setMode('conflicts'));
  $('new-btn').addEventListener('click', () => toggleNewMenu());
  $('dialog-cancel').addEventListener('click', () => { $('dialog').hidden = true; });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') { $('dialog').hidden = true; toggleNewMenu(false); }
  });
  window.addEventListener('beforeunload', (e) => { if (state.dirty.size) e.preventDefault(); });
  loadProject().then(async () => {
    const root = await loadFolder('');
    root.open = true;
    rebuildRows();
    // The benchmark reads how long the first folder took from the page's own clock.
    performance.mark('qvx-first-folder');
    document.body.dataset.ready = 'true';
    poll();
  });
}

start();
