// The web's interfaces over the native functions N: nodes and elements, events, collections,
// style declarations, the window with its timers, location, history, navigator, storage and
// XMLHttpRequest. Run once per document; answers with the entry points the context calls.
function (N, global) {
// The built-ins used here are this realm's: the prelude is loaded once for every realm of a
// heap, where a name not bound here is the one of the realm whose script runs.
var Object = global.Object, Array = global.Array, Function = global.Function, String = global.String,
  Date = global.Date, Math = global.Math, JSON = global.JSON, Proxy = global.Proxy, Error = global.Error,
  TypeError = global.TypeError, eval = global.eval, isNaN = global.isNaN, parseInt = global.parseInt,
  parseFloat = global.parseFloat, decodeURIComponent = global.decodeURIComponent, RegExp = global.RegExp,
  ArrayBuffer = global.ArrayBuffer, Uint8Array = global.Uint8Array, TextEncoder = global.TextEncoder,
  Duktape = global.Duktape, undefined;
var prototypes = {};
// The proxy handlers of the wrappers with named or indexed properties, by the same keys.
var proxies = {};
N.setPrototypes(prototypes, proxies);
var document;  // its wrapper is made once its interface is there
var hidden = {enumerable: false, writable: true, configurable: true};
// Bumped by every change made here; collections made earlier then look again.
var version = 0;
// Bumped by every listener or handler called: an event that found none ran no page code.
var listened = 0;

function put(object, name, value) {
  hidden.value = value;
  Object.defineProperty(object, name, hidden);
  delete hidden.value;
}

// The platform's functions read as a browser's own do, "[native code]": libraries such as
// jQuery use the native selector and comparison functions only where they read so.
var functionText = Function.prototype.toString;
put(Function.prototype, 'toString', function toString() {
  var text = functionText.call(this);
  return this.fileName === 'prelude.js' ? text.replace('[ecmascript code]', '[native code]') : text;
});

function methods(object, table) {
  for (var name in table) put(object, name, table[name]);
}

// What a read-only accessor does with an assignment: nothing, one function for all of them.
function ignore() {}

function accessors(object, table) {
  for (var name in table) {
    var pair = table[name];
    Object.defineProperty(object, name, {get: pair[0], set: pair[1] || ignore, enumerable: true, configurable: true});
  }
}

// The prelude's own state of an object, out of the page's sight (a proxy's is its target's).
function ownState(object) { return N.state(object); }

// An interface: a constructor that scripts may test with instanceof but not call.
function makeInterface(name, base, constructor) {
  var type = constructor || function () { throw new TypeError('Illegal constructor'); };
  type.prototype = Object.create(base ? base.prototype : Object.prototype);
  put(type.prototype, 'constructor', type);
  put(global, name, type);
  prototypes[name] = type.prototype;
  return type;
}

function DOMException(message, name) {
  this.message = String(message === undefined ? '' : message);
  this.name = name || 'Error';
}
DOMException.prototype = Object.create(Error.prototype);
DOMException.prototype.constructor = DOMException;
put(global, 'DOMException', DOMException);

function fail(name, message) { throw new DOMException(message, name); }

function lower(text) { return String(text).toLowerCase(); }

// A proxy's key as an array index, or -1: the engine hands indexes over as numbers or strings.
function indexKey(key) {
  if (typeof key === 'number') return key >= 0 && key % 1 === 0 ? key : -1;
  return typeof key === 'string' && /^\d+$/.test(key) ? +key : -1;
}

function quote(text) { return '"' + String(text).replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\a ') + '"'; }

// Events: the standard's dispatch along the path from the window down and back up.
var Event = makeInterface('Event', null, function Event(type, init) {
  if (arguments.length === 0) throw new TypeError('Event: a type is needed');
  init = init || {};
  this.type = String(type);
  this.bubbles = !!init.bubbles;
  this.cancelable = !!init.cancelable;
  this.defaultPrevented = false;
  this.target = null;
  this.currentTarget = null;
  this.eventPhase = 0;
  this.isTrusted = false;
  this.timeStamp = N.now();
  put(this, '__stop', false);
  put(this, '__stopNow', false);
});
Event.NONE = 0; Event.CAPTURING_PHASE = 1; Event.AT_TARGET = 2; Event.BUBBLING_PHASE = 3;
methods(Event.prototype, {
  preventDefault: function () { if (this.cancelable) this.defaultPrevented = true; },
  stopPropagation: function () { this.__stop = true; },
  stopImmediatePropagation: function () { this.__stop = true; this.__stopNow = true; },
  initEvent: function (type, bubbles, cancelable) {
    this.type = String(type); this.bubbles = !!bubbles; this.cancelable = !!cancelable;
  },
  composedPath: function () { return this.__path ? this.__path.slice() : []; }
});
accessors(Event.prototype, {
  returnValue: [function () { return !this.defaultPrevented; }, function (value) { if (!value) this.preventDefault(); }],
  srcElement: [function () { return this.target; }]
});

function copyInit(event, init, defaults) {
  for (var name in defaults) event[name] = init && init[name] !== undefined ? init[name] : defaults[name];
}

var UIEvent = makeInterface('UIEvent', Event, function UIEvent(type, init) {
  Event.call(this, type, init);
  copyInit(this, init, {view: null, detail: 0});
});
var modifiers = {ctrlKey: false, shiftKey: false, altKey: false, metaKey: false};
var mouseDefaults = {screenX: 0, screenY: 0, clientX: 0, clientY: 0, button: 0, buttons: 0, relatedTarget: null};
for (var m in modifiers) mouseDefaults[m] = false;
var MouseEvent = makeInterface('MouseEvent', UIEvent, function MouseEvent(type, init) {
  UIEvent.call(this, type, init);
  copyInit(this, init, mouseDefaults);
});
accessors(MouseEvent.prototype, {
  pageX: [function () { return this.clientX + N.viewport()[2]; }],
  pageY: [function () { return this.clientY + N.viewport()[3]; }],
  which: [function () { return this.button + 1; }]
});
methods(MouseEvent.prototype, {
  initMouseEvent: function (type, bubbles, cancelable, view, detail, screenX, screenY, clientX, clientY,
                            ctrlKey, altKey, shiftKey, metaKey, button, relatedTarget) {
    this.initEvent(type, bubbles, cancelable);
    copyInit(this, {view: view, detail: detail, screenX: screenX, screenY: screenY, clientX: clientX,
      clientY: clientY, ctrlKey: ctrlKey, altKey: altKey, shiftKey: shiftKey, metaKey: metaKey,
      button: button, relatedTarget: relatedTarget}, mouseDefaults);
  }
});
var keyDefaults = {key: '', code: '', keyCode: 0, charCode: 0, location: 0, repeat: false};
for (var k in modifiers) keyDefaults[k] = false;
var KeyboardEvent = makeInterface('KeyboardEvent', UIEvent, function KeyboardEvent(type, init) {
  UIEvent.call(this, type, init);
  copyInit(this, init, keyDefaults);
});
accessors(KeyboardEvent.prototype, {which: [function () { return this.keyCode || this.charCode; }]});
var FocusEvent = makeInterface('FocusEvent', UIEvent, function FocusEvent(type, init) {
  UIEvent.call(this, type, init);
  copyInit(this, init, {relatedTarget: null});
});
var CustomEvent = makeInterface('CustomEvent', Event, function CustomEvent(type, init) {
  Event.call(this, type, init);
  copyInit(this, init, {detail: null});
});
methods(CustomEvent.prototype, {
  initCustomEvent: function (type, bubbles, cancelable, detail) { this.initEvent(type, bubbles, cancelable); this.detail = detail; }
});
var MessageEvent = makeInterface('MessageEvent', Event, function MessageEvent(type, init) {
  Event.call(this, type, init);
  copyInit(this, init, {data: null, origin: '', source: null, lastEventId: ''});
});
var HashChangeEvent = makeInterface('HashChangeEvent', Event, function HashChangeEvent(type, init) {
  Event.call(this, type, init);
  copyInit(this, init, {oldURL: '', newURL: ''});
});
var PopStateEvent = makeInterface('PopStateEvent', Event, function PopStateEvent(type, init) {
  Event.call(this, type, init);
  copyInit(this, init, {state: null});
});

var eventKinds = {
  event: Event, events: Event, htmlevents: Event, uievent: UIEvent, uievents: UIEvent,
  mouseevent: MouseEvent, mouseevents: MouseEvent, keyboardevent: KeyboardEvent, keyevents: KeyboardEvent,
  focusevent: FocusEvent, customevent: CustomEvent, messageevent: MessageEvent, hashchangeevent: HashChangeEvent
};

// Handlers by attribute or property; window's come from <body on...> too.
var handlerNames = ['abort', 'blur', 'change', 'click', 'contextmenu', 'dblclick', 'error', 'focus',
  'focusin', 'focusout', 'input', 'keydown', 'keypress', 'keyup', 'load', 'mousedown', 'mouseenter',
  'mouseleave', 'mousemove', 'mouseout', 'mouseover', 'mouseup', 'reset', 'resize', 'scroll', 'select',
  'submit', 'unload', 'wheel', 'hashchange', 'popstate', 'message', 'beforeunload', 'readystatechange'];
var windowHandlers = {load: 1, unload: 1, beforeunload: 1, resize: 1, scroll: 1, hashchange: 1, popstate: 1,
  message: 1, error: 1, focus: 1, blur: 1};

// Where a handler lives: the body's window handlers (onload, ...) are the window's.
function handlerHolder(target, type) {
  var body = document.body;
  if (target === global || target === body && windowHandlers[type])
    return {object: global, element: windowHandlers[type] ? body : null};
  return {object: target, element: target.nodeType === 1 ? target : null};
}

function getHandler(target, type) {
  var holder = handlerHolder(target, type);
  var state = ownState(holder.object);
  var handlers = state.handlers || (state.handlers = {});
  if (handlers.hasOwnProperty(type)) return handlers[type];
  var element = holder.element;
  var source = element ? N.getAttribute(element, 'on' + type) : null;
  if (source === null) return null;
  var compiled = state.compiled || (state.compiled = {});
  if (!compiled[type] || compiled[type].source !== source) {
    var fn = null;
    try {
      fn = new Function('event', source);
    } catch (error) {
      report(error);
    }
    compiled[type] = {source: source, fn: fn};
  }
  return compiled[type].fn;
}

function setHandler(target, type, fn) {
  var holder = handlerHolder(target, type);
  var state = ownState(holder.object);
  (state.handlers || (state.handlers = {}))[type] = typeof fn === 'function' ? fn : null;
}

function defineHandlers(object, names) {
  (names || handlerNames).forEach(function (type) {
    Object.defineProperty(object, 'on' + type, {
      get: function () { return getHandler(this, type); },
      set: function (fn) { setHandler(this, type, fn); },
      enumerable: true, configurable: true
    });
  });
}

function report(error) {
  var text = error && error.stack ? error.stack : String(error);
  N.log('script: uncaught ' + text);
}

function listenersOf(target) {
  var state = ownState(target);
  return state.listeners || (state.listeners = []);
}

var EventTarget = makeInterface('EventTarget');
methods(EventTarget.prototype, {
  addEventListener: function (type, listener, options) {
    if (!listener) return;
    var capture = typeof options === 'object' && options !== null ? !!options.capture : !!options;
    var once = typeof options === 'object' && options !== null && !!options.once;
    var list = listenersOf(this);
    for (var i = 0; i < list.length; i++)
      if (list[i].type === String(type) && list[i].listener === listener && list[i].capture === capture) return;
    list.push({type: String(type), listener: listener, capture: capture, once: once, removed: false});
  },
  removeEventListener: function (type, listener, options) {
    var capture = typeof options === 'object' && options !== null ? !!options.capture : !!options;
    var list = listenersOf(this);
    for (var i = 0; i < list.length; i++) {
      var entry = list[i];
      if (entry.type === String(type) && entry.listener === listener && entry.capture === capture) {
        entry.removed = true;
        list.splice(i, 1);
        return;
      }
    }
  },
  dispatchEvent: function (event) {
    if (!(event instanceof Event)) throw new TypeError('dispatchEvent: not an Event');
    if (event.__dispatching) fail('InvalidStateError', 'the event is being dispatched');
    if (!event.type) fail('InvalidStateError', 'the event was not initialized');
    return dispatch(this, event);
  }
});

// Runs target's listeners of one kind (capturing or not) for the event in its phase.
function invoke(target, event, phase, capture) {
  event.currentTarget = target;
  event.eventPhase = phase;
  var list = listenersOf(target).slice();
  if (!capture) {
    var handler = getHandler(target, event.type);
    if (handler) {
      listened++;
      try {
        var result = handler.call(target, event);
        if (result === false && event.type !== 'mouseover') event.preventDefault();
      } catch (error) {
        report(error);
      }
    }
  }
  for (var i = 0; i < list.length && !event.__stopNow; i++) {
    var entry = list[i];
    if (entry.removed || entry.type !== event.type || entry.capture !== capture) continue;
    if (entry.once) target.removeEventListener(entry.type, entry.listener, entry.capture);
    listened++;
    try {
      if (typeof entry.listener === 'function') entry.listener.call(target, event);
      else if (entry.listener && typeof entry.listener.handleEvent === 'function') entry.listener.handleEvent(event);
    } catch (error) {
      report(error);
    }
  }
}

// The standard's dispatch; shownTarget: the target listeners see when it is not the one
// dispatched to (the window's load event names the document).
function dispatch(target, event, shownTarget) {
  var path = [target];
  if (target !== global && target.nodeType !== undefined) {
    for (var node = target.parentNode; node; node = node.parentNode) path.push(node);
    // Load events of a document's parts stop at the document, as the standard says.
    if (path[path.length - 1] === document && event.type !== 'load') path.push(global);
  }
  put(event, '__dispatching', true);
  put(event, '__path', path);
  event.target = shownTarget || target;
  var i;
  for (i = path.length - 1; i > 0 && !event.__stop; i--) invoke(path[i], event, Event.CAPTURING_PHASE, true);
  if (!event.__stop) invoke(target, event, Event.AT_TARGET, true);
  if (!event.__stop) invoke(target, event, Event.AT_TARGET, false);
  if (event.bubbles)
    for (i = 1; i < path.length && !event.__stop; i++) invoke(path[i], event, Event.BUBBLING_PHASE, false);
  event.currentTarget = null;
  event.eventPhase = 0;
  event.__dispatching = false;
  return !event.defaultPrevented;
}

function fire(target, type, bubbles, cancelable, kind) {
  var event = new (kind || Event)(type, {bubbles: bubbles, cancelable: cancelable});
  event.isTrusted = true;
  return dispatch(target, event);
}

// Nodes.
var Node = makeInterface('Node', EventTarget);
var nodeConstants = {ELEMENT_NODE: 1, ATTRIBUTE_NODE: 2, TEXT_NODE: 3, CDATA_SECTION_NODE: 4, COMMENT_NODE: 8,
  DOCUMENT_NODE: 9, DOCUMENT_TYPE_NODE: 10, DOCUMENT_FRAGMENT_NODE: 11, DOCUMENT_POSITION_DISCONNECTED: 1,
  DOCUMENT_POSITION_PRECEDING: 2, DOCUMENT_POSITION_FOLLOWING: 4, DOCUMENT_POSITION_CONTAINS: 8,
  DOCUMENT_POSITION_CONTAINED_BY: 16};
for (var constant in nodeConstants) { Node[constant] = nodeConstants[constant]; Node.prototype[constant] = nodeConstants[constant]; }

function NodeList(items) { put(this, '__items', items); for (var i = 0; i < items.length; i++) this[i] = items[i]; }
NodeList.prototype.item = function (index) { return this.__items[index] || null; };
NodeList.prototype.forEach = function (fn, that) { this.__items.forEach(fn, that); };
Object.defineProperty(NodeList.prototype, 'length', {get: function () { return this.__items.length; }});
put(global, 'NodeList', NodeList);

// The elements of a list whose id or name is name.
function named(list, name) {
  return list.filter(function (element) { return element.id === name || N.getAttribute(element, 'name') === name; });
}

// A collection that looks again when the tree changed since it last looked. kind: what some
// collections add (options): more of their own in api, assign(index or key, value) answering
// whether it took the assignment, and byName(elements) for what a name finds.
function liveCollection(find, kind) {
  kind = kind || {};
  var seen = -1, items = [];
  function current() {
    var now = version + ':' + N.nodeCount();
    if (now !== seen) { items = find(); seen = now; }
    return items;
  }
  var byName = kind.byName || function (found) { return found[0] || null; };
  var api = kind.api || {};
  methods(api, {
    item: function (index) { return current()[index] || null; },
    namedItem: function (name) { return byName(named(current(), String(name))); }
  });
  return new Proxy(api, {
    get: function (target, key) {
      if (key === 'length') return current().length;
      if (indexKey(key) >= 0) return current()[indexKey(key)];
      if (key in api) return api[key];
      if (typeof key === 'string') return api.namedItem(key) || undefined;
      return undefined;
    },
    set: function (target, key, value) {
      if (!kind.assign || !kind.assign(indexKey(key) >= 0 ? indexKey(key) : key, value)) api[key] = value;
      return true;
    },
    has: function (target, key) {
      return key === 'length' || key in api || indexKey(key) >= 0 && indexKey(key) < current().length;
    }
  });
}

// A property as an object and its prototypes hold it, its accessors run on receiver: a proxy's
// traps get its target, and the interface's accessors must see the wrapper the page sees.
function getFrom(object, key, receiver) {
  for (var at = object; at; at = Object.getPrototypeOf(at)) {
    var found = Object.getOwnPropertyDescriptor(at, key);
    if (found) return found.get ? found.get.call(receiver) : found.value;
  }
  return undefined;
}

function setOn(object, key, value, receiver) {
  for (var at = object; at; at = Object.getPrototypeOf(at)) {
    var found = Object.getOwnPropertyDescriptor(at, key);
    if (found && (found.get || found.set)) {
      if (found.set) found.set.call(receiver, value);
      return;
    }
    if (found) break;
  }
  object[key] = value;
}

// What a script defined on a wrapper with Object.defineProperty: the engine keeps it on the
// proxy itself, out of its traps' sight, so they look there first, as a browser finds an
// object's own properties before its interface's. undefined for none.
var hasOwn = Object.prototype.hasOwnProperty;
function definedOn(wrapper, key) { return hasOwn.call(wrapper, key) ? Object.getOwnPropertyDescriptor(wrapper, key) : undefined; }

function getDefined(own, receiver) { return own.get ? own.get.call(receiver) : own.value; }

function setDefined(own, key, value, receiver) {
  if (own.set) own.set.call(receiver, value);
  else if (own.writable) Object.defineProperty(receiver, key, {value: value});
}

// The proxy handler of wrappers with named and indexed properties: find(wrapper, key) answers
// undefined for none; overrides: whether what it finds hides the interface's own properties (a
// form's controls do, the document's forms and images do not); assign(wrapper, key, value)
// answers whether it took an assignment.
function namedProperties(find, overrides, assign) {
  function looked(key) { return typeof key === 'number' || typeof key === 'string' && key !== ''; }
  return {
    get: function (target, key, receiver) {
      var own = definedOn(receiver, key);
      if (own) return getDefined(own, receiver);
      if (looked(key) && (overrides || !(key in target))) {
        var found = find(receiver, key);
        if (found !== undefined) return found;
      }
      return getFrom(target, key, receiver);
    },
    set: function (target, key, value, receiver) {
      var own = definedOn(receiver, key);
      if (own) setDefined(own, key, value, receiver);
      else if (!assign || !assign(receiver, key, value)) setOn(target, key, value, receiver);
      return true;
    },
    has: function (target, key) {
      if (key in target) return true;
      var wrapper = N.wrapper(target);
      return hasOwn.call(wrapper, key) || looked(key) && find(wrapper, key) !== undefined;
    }
  };
}

function childrenOf(node, elementsOnly) {
  var list = [];
  for (var child = N.firstChild(node); child; child = N.nextSibling(child))
    if (!elementsOnly || N.nodeType(child) === 1) list.push(child);
  return list;
}

function changed() { version++; }

// Scripts put in the tree by script run once they are in the document.
function runInsertedScripts(node) {
  if (!N.contains(document, node)) return;
  var scripts = N.nodeType(node) === 1 && N.localName(node) === 'script' ? [node] : [];
  if (N.nodeType(node) === 1 || N.nodeType(node) === 11) scripts = scripts.concat(N.query(node, 'script', true));
  scripts.forEach(function (script) {
    var state = ownState(script);
    if (state.started) return;
    state.started = true;
    if (!N.isClassicScript(script)) return;
    var src = N.getAttribute(script, 'src');
    if (src === null) {
      N.evaluate(N.textContent(script), currentUrl, script);
      return;
    }
    // A script from anywhere runs, as classic scripts do; it is a sub-resource, not a navigation.
    var url = N.resolve(src, documentBase());
    if (url === null) return;
    fetchFromHost('GET', url, [], null, false, function (status, statusText, headers, body) {
      var ok = status >= 200 && status < 300;
      if (ok) N.evaluate(answerText(headers, body), url, script);
      fire(script, ok ? 'load' : 'error', false, false);
    });
  });
}


function insert(parent, node, reference) {
  if (!N.isNode(node)) throw new TypeError('not a node');
  if (reference !== null && reference !== undefined && N.parent(reference) !== parent)
    fail('NotFoundError', 'the reference is not a child of this node');
  var nodes = N.nodeType(node) === 11 ? childrenOf(node) : [node];
  // A node of another document comes in as a copy: a node cannot change its document here.
  var owner = N.ownerDocument(parent);
  nodes = nodes.map(function (each) { return N.ownerDocument(each) === owner ? each : clone(each, true, owner); });
  for (var i = 0; i < nodes.length; i++)
    if (!N.insertBefore(parent, nodes[i], reference === undefined ? null : reference))
      fail('HierarchyRequestError', 'the node cannot be inserted here');
  changed();
  for (i = 0; i < nodes.length; i++) runInsertedScripts(nodes[i]);
  return node;
}

function removeChildren(node) {
  N.moveChildren(node, null);
  changed();
}

// A copy made in owner's document.
function clone(node, deep, owner) {
  var copy;
  switch (N.nodeType(node)) {
    case 1:
      copy = N.createElement(owner, N.localName(node), !N.isHtml(node));
      var attributes = N.attributes(node);
      for (var i = 0; i < attributes.length; i += 2) N.setAttribute(copy, attributes[i], attributes[i + 1]);
      break;
    case 3: copy = N.createText(owner, N.data(node)); break;
    case 8: copy = N.createComment(owner, N.data(node)); break;
    case 11: copy = N.createFragment(owner); break;
    default: fail('NotSupportedError', 'this node cannot be cloned');
  }
  if (deep) childrenOf(node).forEach(function (child) { N.append(copy, clone(child, true, owner)); });
  return copy;
}

function position(node, other) {
  if (node === other) return 0;
  if (N.contains(node, other)) return 16 | 4;
  if (N.contains(other, node)) return 8 | 2;
  var root = node, otherRoot = other;
  while (N.parent(root)) root = N.parent(root);
  while (N.parent(otherRoot)) otherRoot = N.parent(otherRoot);
  if (root !== otherRoot) return 1 | 32 | 2;
  return N.precedes(node, other) ? 4 : 2;
}

methods(Node.prototype, {
  appendChild: function (node) { return insert(this, node, null); },
  insertBefore: function (node, reference) { return insert(this, node, reference === undefined ? null : reference); },
  removeChild: function (node) {
    if (!node || N.parent(node) !== this) fail('NotFoundError', 'not a child of this node');
    N.removeChild(this, node);
    changed();
    return node;
  },
  replaceChild: function (node, old) {
    if (!old || N.parent(old) !== this) fail('NotFoundError', 'not a child of this node');
    if (node === old) return old;
    var next = N.nextSibling(old);
    if (next === node) next = N.nextSibling(node);
    N.removeChild(this, old);
    insert(this, node, next);
    return old;
  },
  hasChildNodes: function () { return N.firstChild(this) !== null; },
  cloneNode: function (deep) { return clone(this, !!deep, N.ownerDocument(this)); },
  contains: function (other) { return N.isNode(other) && N.contains(this, other); },
  compareDocumentPosition: function (other) { return position(this, other); },
  isSameNode: function (other) { return this === other; },
  isEqualNode: function (other) {
    return N.isNode(other) && N.serialize(this, true) === N.serialize(other, true) && N.nodeType(this) === N.nodeType(other);
  },
  getRootNode: function () { var root = this; while (N.parent(root)) root = N.parent(root); return root; },
  normalize: function () {
    var node = this;
    childrenOf(node).forEach(function (child) {
      if (N.nodeType(child) === 3) {
        var next;
        while ((next = N.nextSibling(child)) && N.nodeType(next) === 3) {
          N.setData(child, N.data(child) + N.data(next));
          N.removeChild(node, next);
        }
        if (N.data(child) === '') N.removeChild(node, child);
      } else if (N.nodeType(child) === 1) child.normalize();
    });
    changed();
  }
});

var nodeNames = {3: '#text', 8: '#comment', 9: '#document', 11: '#document-fragment'};
accessors(Node.prototype, {
  nodeType: [function () { return N.nodeType(this); }],
  nodeName: [function () {
    var type = N.nodeType(this);
    if (type === 1) return N.isHtml(this) ? N.localName(this).toUpperCase() : N.localName(this);
    return type === 10 ? N.localName(this) : nodeNames[type];
  }],
  nodeValue: [function () { return N.data(this); }, function (value) { if (N.data(this) !== null) { N.setData(this, value === null ? '' : String(value)); changed(); } }],
  parentNode: [function () { return N.parent(this); }],
  parentElement: [function () { var parent = N.parent(this); return parent && N.nodeType(parent) === 1 ? parent : null; }],
  childNodes: [function () { return new NodeList(childrenOf(this)); }],
  firstChild: [function () { return N.firstChild(this); }],
  lastChild: [function () { return N.lastChild(this); }],
  previousSibling: [function () { return N.previousSibling(this); }],
  nextSibling: [function () { return N.nextSibling(this); }],
  ownerDocument: [function () { return N.nodeType(this) === 9 ? null : N.ownerDocument(this); }],
  isConnected: [function () { return N.contains(document, this); }],
  textContent: [function () {
    var type = N.nodeType(this);
    return type === 9 || type === 10 ? null : N.textContent(this);
  }, function (value) {
    var type = N.nodeType(this);
    value = value === null || value === undefined ? '' : String(value);
    if (type === 3 || type === 8) { N.setData(this, value); changed(); return; }
    if (type !== 1 && type !== 11) return;
    removeChildren(this);
    if (value !== '') N.append(this, N.createText(this, value));
  }],
  baseURI: [function () { return documentBase(); }]
});

var CharacterData = makeInterface('CharacterData', Node);
accessors(CharacterData.prototype, {
  data: [function () { return N.data(this); }, function (value) { N.setData(this, String(value)); changed(); }],
  length: [function () { return N.data(this).length; }]
});
methods(CharacterData.prototype, {
  appendData: function (text) { N.setData(this, N.data(this) + text); changed(); },
  substringData: function (offset, count) { return N.data(this).substr(offset, count); }
});
var Text = makeInterface('Text', CharacterData, function Text(data) { return N.createText(document, data === undefined ? '' : data); });
accessors(Text.prototype, {wholeText: [function () { return N.data(this); }]});
var Comment = makeInterface('Comment', CharacterData, function Comment(data) { return N.createComment(document, data === undefined ? '' : data); });
makeInterface('DocumentType', Node);
accessors(prototypes.DocumentType, {name: [function () { return N.localName(this); }]});

// Parent nodes: elements, documents and fragments.
var parentMethods = {
  querySelector: function (selectors) { return N.query(this, String(selectors), false); },
  querySelectorAll: function (selectors) { return new NodeList(N.query(this, String(selectors), true)); },
  getElementsByTagName: function (name) {
    var root = this;
    name = String(name);
    if (name !== '*' && !/^[A-Za-z][A-Za-z0-9_:-]*$/.test(name)) return liveCollection(function () { return []; });
    return liveCollection(function () { return N.query(root, name.replace(':', '\\:'), true); });
  },
  getElementsByClassName: function (names) {
    var root = this;
    var classes = String(names).split(/[ \t\n\f\r]+/).filter(function (name) { return name; });
    var selector = classes.map(function (name) { return '[class~=' + quote(name) + ']'; }).join('');
    return liveCollection(function () { return selector ? N.query(root, selector, true) : []; });
  },
  append: function () { for (var i = 0; i < arguments.length; i++) insert(this, toNode(arguments[i]), null); },
  prepend: function () {
    var first = N.firstChild(this);
    for (var i = 0; i < arguments.length; i++) insert(this, toNode(arguments[i]), first);
  }
};
var parentAccessors = {
  children: [function () { var node = this; return liveCollection(function () { return childrenOf(node, true); }); }],
  firstElementChild: [function () { return childrenOf(this, true)[0] || null; }],
  lastElementChild: [function () { var list = childrenOf(this, true); return list[list.length - 1] || null; }],
  childElementCount: [function () { return childrenOf(this, true).length; }]
};

function toNode(value) { return N.isNode(value) ? value : N.createText(document, String(value)); }

var DocumentFragment = makeInterface('DocumentFragment', Node, function DocumentFragment() { return N.createFragment(document); });
methods(DocumentFragment.prototype, parentMethods);
accessors(DocumentFragment.prototype, parentAccessors);
methods(DocumentFragment.prototype, {
  getElementById: function (id) { return N.query(this, '[id=' + quote(id) + ']', false); }
});

// Elements.
var Element = makeInterface('Element', Node);
methods(Element.prototype, parentMethods);
accessors(Element.prototype, parentAccessors);

function siblingElement(node, step) {
  for (var sibling = step(node); sibling; sibling = step(sibling)) if (N.nodeType(sibling) === 1) return sibling;
  return null;
}

function attributeName(element, name) { return N.isHtml(element) ? lower(name) : String(name); }

function Attr(element, name) { this.ownerElement = element; this.name = this.nodeName = this.localName = name; }
accessors(Attr.prototype, {
  value: [function () { return N.getAttribute(this.ownerElement, this.name); },
    function (value) { N.setAttribute(this.ownerElement, this.name, String(value)); changed(); }],
  nodeValue: [function () { return this.value; }],
  specified: [function () { return true; }],
  nodeType: [function () { return 2; }]
});
put(global, 'Attr', Attr);

function rect(left, top, width, height) {
  return {left: left, top: top, width: width, height: height, x: left, y: top, right: left + width, bottom: top + height};
}

function adjacent(element, where, nodes) {
  var parent = N.parent(element);
  switch (lower(where)) {
    case 'beforebegin': if (parent) nodes.forEach(function (node) { insert(parent, node, element); }); break;
    case 'afterbegin': var first = N.firstChild(element); nodes.forEach(function (node) { insert(element, node, first); }); break;
    case 'beforeend': nodes.forEach(function (node) { insert(element, node, null); }); break;
    case 'afterend': if (parent) { var next = N.nextSibling(element); nodes.forEach(function (node) { insert(parent, node, next); }); } break;
    default: fail('SyntaxError', 'not a position: ' + where);
  }
}

function fragmentNodes(context, html) { return childrenOf(N.parseFragment(context, String(html))); }

methods(Element.prototype, {
  getAttribute: function (name) { return N.getAttribute(this, attributeName(this, name)); },
  setAttribute: function (name, value) {
    name = attributeName(this, name);
    if (!/^[^\s"'>\/=\x00]+$/.test(name)) fail('InvalidCharacterError', 'not an attribute name: ' + name);
    N.setAttribute(this, name, String(value));
    changed();
  },
  hasAttribute: function (name) { return N.getAttribute(this, attributeName(this, name)) !== null; },
  removeAttribute: function (name) { N.removeAttribute(this, attributeName(this, name)); changed(); },
  hasAttributes: function () { return N.attributes(this).length > 0; },
  getAttributeNames: function () { return N.attributes(this).filter(function (x, i) { return i % 2 === 0; }); },
  getAttributeNode: function (name) { return this.hasAttribute(name) ? new Attr(this, attributeName(this, name)) : null; },
  toggleAttribute: function (name, force) {
    var has = this.hasAttribute(name);
    if (force === undefined ? has : !force) { this.removeAttribute(name); return false; }
    if (!has) this.setAttribute(name, '');
    return true;
  },
  matches: function (selectors) { return N.matches(this, String(selectors)); },
  closest: function (selectors) {
    for (var node = this; node && N.nodeType(node) === 1; node = N.parent(node))
      if (N.matches(node, String(selectors))) return node;
    return null;
  },
  remove: function () { var parent = N.parent(this); if (parent) { N.removeChild(parent, this); changed(); } },
  before: function () { adjacent(this, 'beforebegin', Array.prototype.map.call(arguments, toNode)); },
  after: function () { adjacent(this, 'afterend', Array.prototype.map.call(arguments, toNode)); },
  replaceWith: function () {
    var parent = N.parent(this);
    if (!parent) return;
    adjacent(this, 'afterend', Array.prototype.map.call(arguments, toNode));
    N.removeChild(parent, this);
    changed();
  },
  insertAdjacentHTML: function (where, html) {
    var context = /^(beforebegin|afterend)$/i.test(where) ? N.parent(this) : this;
    if (!context || N.nodeType(context) !== 1) context = document.body || document.documentElement;
    adjacent(this, where, fragmentNodes(context, html));
  },
  insertAdjacentElement: function (where, element) { adjacent(this, where, [element]); return element; },
  insertAdjacentText: function (where, text) { adjacent(this, where, [N.createText(this, String(text))]); },
  getBoundingClientRect: function () { var box = N.borderBox(this); return rect(box[0], box[1], box[2], box[3]); },
  getClientRects: function () { var box = this.getBoundingClientRect(); return box.width || box.height ? [box] : []; },
  scrollIntoView: function () {
    var box = N.borderBox(this), view = N.viewport();
    N.scrollTo(view[2] + box[0], view[3] + box[1]);
  },
  webkitMatchesSelector: function (selectors) { return this.matches(selectors); },
  msMatchesSelector: function (selectors) { return this.matches(selectors); }
});

function isViewportElement(element) { return element === document.documentElement; }

accessors(Element.prototype, {
  tagName: [function () { return N.isHtml(this) ? N.localName(this).toUpperCase() : N.localName(this); }],
  localName: [function () { return N.localName(this); }],
  namespaceURI: [function () { return N.isHtml(this) ? 'http://www.w3.org/1999/xhtml' : 'http://www.w3.org/2000/svg'; }],
  id: [function () { return N.getAttribute(this, 'id') || ''; }, function (value) { this.setAttribute('id', value); }],
  className: [function () { return N.getAttribute(this, 'class') || ''; }, function (value) { this.setAttribute('class', value); }],
  classList: [function () { return classList(this); }],
  attributes: [function () {
    var flat = N.attributes(this), list = [];
    for (var i = 0; i < flat.length; i += 2) { var attr = new Attr(this, flat[i]); list.push(attr); list[flat[i]] = attr; }
    list.getNamedItem = function (name) { return list[name] || null; };
    list.item = function (index) { return list[index] || null; };
    return list;
  }],
  nextElementSibling: [function () { return siblingElement(this, N.nextSibling); }],
  previousElementSibling: [function () { return siblingElement(this, N.previousSibling); }],
  innerHTML: [function () {
    var content = N.localName(this) === 'template' ? N.templateContent(this) : null;
    return N.serialize(content || this, false);
  }, function (html) {
    var target = (N.localName(this) === 'template' && N.templateContent(this)) || this;
    var fragment = N.parseFragment(this, html === null ? '' : String(html));
    removeChildren(target);
    N.moveChildren(fragment, target);
  }],
  outerHTML: [function () { return N.serialize(this, true); }, function (html) {
    var parent = N.parent(this);
    if (!parent) return;
    if (N.nodeType(parent) === 9) fail('NoModificationAllowedError', 'the root element cannot be replaced');
    var context = N.nodeType(parent) === 1 ? parent : document.body;
    adjacent(this, 'afterend', fragmentNodes(context, html));
    N.removeChild(parent, this);
    changed();
  }],
  clientWidth: [function () { return isViewportElement(this) ? N.viewport()[0] : innerSize(this, 2); }],
  clientHeight: [function () { return isViewportElement(this) ? N.viewport()[1] : innerSize(this, 3); }],
  clientTop: [function () { return parseFloat(N.computedValue(this, 'border-top-width')) || 0; }],
  clientLeft: [function () { return parseFloat(N.computedValue(this, 'border-left-width')) || 0; }],
  scrollWidth: [function () { return isViewportElement(this) || this === document.body ? N.viewport()[4] : innerSize(this, 2); }],
  scrollHeight: [function () { return isViewportElement(this) || this === document.body ? N.viewport()[5] : innerSize(this, 3); }],
  scrollTop: [function () { return isViewportElement(this) || this === document.body ? N.viewport()[3] : 0; },
    function (value) { if (isViewportElement(this) || this === document.body) N.scrollTo(N.viewport()[2], +value || 0); }],
  scrollLeft: [function () { return isViewportElement(this) || this === document.body ? N.viewport()[2] : 0; },
    function (value) { if (isViewportElement(this) || this === document.body) N.scrollTo(+value || 0, N.viewport()[3]); }]
});

// The padding box's size: the border box less its borders.
function innerSize(element, which) {
  var box = N.borderBox(element);
  var sides = which === 2 ? ['left', 'right'] : ['top', 'bottom'];
  var borders = 0;
  sides.forEach(function (side) { borders += parseFloat(N.computedValue(element, 'border-' + side + '-width')) || 0; });
  return Math.max(0, Math.round(box[which] - borders));
}

// classList: a DOMTokenList over the class attribute.
function classList(element) {
  function tokens() { return (N.getAttribute(element, 'class') || '').split(/[ \t\n\f\r]+/).filter(function (t) { return t; }); }
  function check(token) {
    token = String(token);
    if (token === '') fail('SyntaxError', 'an empty token');
    if (/\s/.test(token)) fail('InvalidCharacterError', 'a token with white space');
    return token;
  }
  function write(list) { N.setAttribute(element, 'class', list.join(' ')); changed(); }
  var api = {
    contains: function (token) { return tokens().indexOf(String(token)) >= 0; },
    add: function () {
      var list = tokens();
      for (var i = 0; i < arguments.length; i++) { var token = check(arguments[i]); if (list.indexOf(token) < 0) list.push(token); }
      write(list);
    },
    remove: function () {
      var removed = Array.prototype.map.call(arguments, check);
      write(tokens().filter(function (token) { return removed.indexOf(token) < 0; }));
    },
    toggle: function (token, force) {
      token = check(token);
      var has = api.contains(token);
      if (force === undefined ? has : !force) { api.remove(token); return false; }
      if (!has) api.add(token);
      return true;
    },
    replace: function (old, token) {
      var list = tokens(), at = list.indexOf(check(old));
      if (at < 0) return false;
      list[at] = check(token);
      write(list);
      return true;
    },
    item: function (index) { return tokens()[index] || null; },
    toString: function () { return N.getAttribute(element, 'class') || ''; },
    forEach: function (fn, that) { tokens().forEach(fn, that); }
  };
  return new Proxy(api, {
    get: function (target, key) {
      if (key === 'length') return tokens().length;
      if (key === 'value') return api.toString();
      if (indexKey(key) >= 0) return tokens()[indexKey(key)];
      return api[key];
    }
  });
}

// dataset: the data-* attributes by their camel-cased names.
function dataset(element) {
  function attribute(key) { return 'data-' + String(key).replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); }); }
  function key(name) { return name.slice(5).replace(/-([a-z])/g, function (all, c) { return c.toUpperCase(); }); }
  return new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      var value = N.getAttribute(element, attribute(name));
      return value === null ? undefined : value;
    },
    set: function (target, name, value) { N.setAttribute(element, attribute(name), String(value)); changed(); return true; },
    has: function (target, name) { return N.getAttribute(element, attribute(name)) !== null; },
    deleteProperty: function (target, name) { N.removeAttribute(element, attribute(name)); changed(); return true; },
    ownKeys: function () {
      return N.attributes(element).filter(function (name, i) { return i % 2 === 0 && name.indexOf('data-') === 0; }).map(key);
    },
    getOwnPropertyDescriptor: function (target, name) {
      var value = N.getAttribute(element, attribute(name));
      return value === null ? undefined : {value: value, writable: true, enumerable: true, configurable: true};
    }
  });
}

// Style declarations: the style attribute read and written as a list of declarations.
var cssProperties = ('align-content align-items align-self animation background background-attachment ' +
  'background-color background-image background-position background-repeat background-size border ' +
  'border-bottom border-bottom-color border-bottom-style border-bottom-width border-collapse border-color ' +
  'border-left border-left-color border-left-style border-left-width border-radius border-right ' +
  'border-right-color border-right-style border-right-width border-spacing border-style border-top ' +
  'border-top-color border-top-style border-top-width border-width bottom box-shadow box-sizing clear clip ' +
  'color content counter-increment counter-reset cursor direction display filter flex flex-basis ' +
  'flex-direction flex-flow flex-grow flex-shrink flex-wrap float font font-family font-size font-style ' +
  'font-variant font-weight gap height justify-content left letter-spacing line-height list-style ' +
  'list-style-image list-style-position list-style-type margin margin-bottom margin-left margin-right ' +
  'margin-top max-height max-width min-height min-width opacity order outline outline-color outline-style ' +
  'outline-width overflow overflow-x overflow-y padding padding-bottom padding-left padding-right padding-top ' +
  'position right table-layout text-align text-decoration text-indent text-overflow text-transform top ' +
  'transform transition vertical-align visibility white-space width word-break word-spacing word-wrap ' +
  'overflow-wrap z-index zoom').split(' ');
var knownProperties = Object.create(null);
cssProperties.forEach(function (name) { knownProperties[name] = true; });
function knownProperty(name) { return knownProperties[name] === true; }

// Scripts name the same few properties again and again: each name is worked out once (a
// few hundred of them at most, whatever names a page tries).
var dashedNames = Object.create(null), dashedCount = 0;
function dashed(name) {
  name = String(name);
  var known = dashedNames[name];
  if (known !== undefined) return known;
  var result = name === 'cssFloat' ? 'float'
    : name.indexOf('-') >= 0 ? lower(name) : name.replace(/[A-Z]/g, function (c) { return '-' + c.toLowerCase(); });
  if (dashedCount < 512) {
    dashedNames[name] = result;
    dashedCount++;
  }
  return result;
}

function parseDeclarations(text) {
  var list = [];
  (text || '').split(/;(?![^(]*\))/).forEach(function (part) {
    var colon = part.indexOf(':');
    if (colon < 0) return;
    var name = lower(part.slice(0, colon).replace(/^\s+|\s+$/g, ''));
    var value = part.slice(colon + 1).replace(/^\s+|\s+$/g, '');
    var important = /!\s*important$/i.test(value);
    if (important) value = value.replace(/\s*!\s*important$/i, '');
    if (name && value) list.push({name: name, value: value, important: important});
  });
  return list;
}

function serializeDeclarations(list) {
  return list.map(function (d) { return d.name + ': ' + d.value + (d.important ? ' !important' : '') + ';'; }).join(' ');
}

var CSSStyleDeclaration = makeInterface('CSSStyleDeclaration');

function styleDeclaration(element) {
  // The declarations as last read or written (never changed in place): parsed again only
  // once the attribute holds other text.
  var text = null, declarations = [];
  function read() {
    var now = N.getAttribute(element, 'style');
    if (now !== text) {
      declarations = parseDeclarations(now);
      text = now;
    }
    return declarations;
  }
  function write(list) {
    if (list.length === 0 && N.getAttribute(element, 'style') === null) return;
    text = serializeDeclarations(list);
    declarations = list;
    N.setAttribute(element, 'style', text);
    changed();
  }
  var api = Object.create(CSSStyleDeclaration.prototype);
  methods(api, {
    getPropertyValue: function (name) {
      name = lower(name);
      var list = read();
      for (var i = list.length - 1; i >= 0; i--) if (list[i].name === name) return list[i].value;
      return '';
    },
    getPropertyPriority: function (name) {
      var list = read();
      for (var i = 0; i < list.length; i++) if (list[i].name === lower(name) && list[i].important) return 'important';
      return '';
    },
    setProperty: function (name, value, priority) {
      name = lower(name);
      value = value === null || value === undefined ? '' : String(value).replace(/^\s+|\s+$/g, '');
      if (value === '') { api.removeProperty(name); return; }
      // A value that would end the declaration early is invalid and changes nothing.
      if (/[;{}]/.test(value.replace(/"[^"]*"|'[^']*'|\([^)]*\)/g, ''))) return;
      var list = read().filter(function (d) { return d.name !== name; });
      list.push({name: name, value: value, important: lower(priority || '') === 'important'});
      write(list);
    },
    removeProperty: function (name) {
      var old = api.getPropertyValue(name);
      var list = read();
      var kept = list.filter(function (d) { return d.name !== lower(name); });
      if (kept.length !== list.length) write(kept);
      return old;
    },
    item: function (index) { var list = read(); return list[index] ? list[index].name : ''; }
  });
  return new Proxy(api, {
    get: function (target, key) {
      if (key === 'cssText') return serializeDeclarations(read());
      if (key === 'length') return read().length;
      if (indexKey(key) >= 0) return api.item(indexKey(key));
      if (key in api) return api[key];
      if (typeof key !== 'string') return undefined;
      var name = dashed(key);
      return knownProperty(name) || name.indexOf('-') > 0 ? api.getPropertyValue(name) : undefined;
    },
    set: function (target, key, value) {
      if (key === 'cssText') { N.setAttribute(element, 'style', serializeDeclarations(parseDeclarations(String(value)))); changed(); }
      else api.setProperty(dashed(key), value);
      return true;
    },
    has: function (target, key) { return key in api || knownProperty(dashed(key)) || key === 'cssText'; }
  });
}

function computedStyle(element) {
  var api = Object.create(CSSStyleDeclaration.prototype);
  methods(api, {
    getPropertyValue: function (name) { return N.computedValue(element, lower(name)); },
    getPropertyPriority: function () { return ''; },
    setProperty: function () { fail('NoModificationAllowedError', 'a computed style is read only'); },
    removeProperty: function () { fail('NoModificationAllowedError', 'a computed style is read only'); },
    item: function (index) { return cssProperties[index] || ''; }
  });
  return new Proxy(api, {
    get: function (target, key) {
      if (key === 'length') return cssProperties.length;
      if (key === 'cssText') return '';
      if (key in api) return api[key];
      if (typeof key !== 'string') return undefined;
      var name = dashed(key);
      return knownProperty(name) || name.indexOf('-') > 0 ? N.computedValue(element, name) : undefined;
    },
    has: function (target, key) { return key in api || knownProperty(dashed(key)); }
  });
}

// HTML elements and the interfaces that help pages use, with their reflected attributes.
var HTMLElement = makeInterface('HTMLElement', Element);
defineHandlers(HTMLElement.prototype);

// A reflected address attribute: resolved against the document's base, "" when absent.
function urlAttribute(element, attribute) {
  var value = N.getAttribute(element, attribute);
  return value === null ? '' : N.resolve(value, documentBase()) || value;
}

// Accessors written as such in a literal: a realm makes many, and these need no prototype objects.
function reflect(prototype, table) {
  Object.keys(table).forEach(function (property) {
    var reflected = table[property], attribute = reflected[0], kind = reflected[1];
    var holder;
    if (kind === 'bool') holder = {
      get value() { return N.getAttribute(this, attribute) !== null; },
      set value(value) { if (value) N.setAttribute(this, attribute, ''); else N.removeAttribute(this, attribute); changed(); }
    };
    else if (kind === 'url') holder = {
      get value() { return urlAttribute(this, attribute); },
      set value(value) { N.setAttribute(this, attribute, String(value)); changed(); }
    };
    else if (kind === 'int') holder = {
      get value() {
        var value = parseInt(N.getAttribute(this, attribute), 10);
        return isNaN(value) ? reflected[2] || 0 : value;
      },
      set value(value) { N.setAttribute(this, attribute, String(parseInt(value, 10) || 0)); changed(); }
    };
    else holder = {
      get value() {
        var value = N.getAttribute(this, attribute);
        return value === null ? reflected[2] || '' : value;
      },
      set value(value) { N.setAttribute(this, attribute, String(value)); changed(); }
    };
    Object.defineProperty(prototype, property, Object.getOwnPropertyDescriptor(holder, 'value'));
  });
}

reflect(HTMLElement.prototype, {title: ['title'], lang: ['lang'], dir: ['dir'], hidden: ['hidden', 'bool'],
  accessKey: ['accesskey']});
accessors(HTMLElement.prototype, {
  style: [function () { var state = ownState(this); return state.style || (state.style = styleDeclaration(this)); },
    function (value) { this.style.cssText = value; }],
  dataset: [function () { var state = ownState(this); return state.dataset || (state.dataset = dataset(this)); }],
  innerText: [function () { return N.textContent(this); }, function (value) { this.textContent = value; }],
  offsetWidth: [function () { return Math.round(N.borderBox(this)[2]); }],
  offsetHeight: [function () { return Math.round(N.borderBox(this)[3]); }],
  offsetParent: [function () { return offsetParent(this); }],
  offsetTop: [function () { return offset(this, 1); }],
  offsetLeft: [function () { return offset(this, 0); }],
  tabIndex: [function () {
    var value = parseInt(N.getAttribute(this, 'tabindex'), 10);
    return isNaN(value) ? (/^(a|area|button|input|select|textarea)$/.test(N.localName(this)) ? 0 : -1) : value;
  }, function (value) { N.setAttribute(this, 'tabindex', String(value)); changed(); }]
});

function offsetParent(element) {
  if (element === document.body || N.computedValue(element, 'position') === 'fixed') return null;
  for (var node = N.parent(element); node && N.nodeType(node) === 1; node = N.parent(node)) {
    if (node === document.body) return node;
    var name = N.localName(node);
    if (N.computedValue(node, 'position') !== 'static' || /^(td|th|table)$/.test(name)) return node;
  }
  return document.body;
}

function offset(element, which) {
  var parent = offsetParent(element);
  var own = N.borderBox(element)[which];
  if (!parent || parent === document.body) return Math.round(own + N.viewport()[2 + which]);
  var border = parseFloat(N.computedValue(parent, which ? 'border-top-width' : 'border-left-width')) || 0;
  return Math.round(own - N.borderBox(parent)[which] - border);
}

// What focus() moves the focus to: links, enabled controls and elements with a tabindex, in the document.
function focusable(element) {
  if (!N.contains(document, element)) return false;
  if (N.getAttribute(element, 'tabindex') !== null) return true;
  var name = N.localName(element);
  if (name === 'a' || name === 'area') return N.getAttribute(element, 'href') !== null;
  if (!/^(input|select|textarea|button)$/.test(name)) return false;
  return N.getAttribute(element, 'disabled') === null && !(name === 'input' && inputType(element) === 'hidden');
}

// The focus is the page's, where the reader's keys go; the page tells of every move (focusMoved).
methods(HTMLElement.prototype, {
  click: function () { activate(this); },
  focus: function () { if (N.focused() !== this && focusable(this)) N.setFocus(this); },
  blur: function () { if (N.focused() === this) N.setFocus(null); }
});

// A mouse event of the reader's at a point of the viewport; mouseenter and mouseleave neither
// bubble nor are cancelled.
function fireMouse(target, type, x, y, related, bubbles) {
  var event = new MouseEvent(type, {bubbles: bubbles, cancelable: bubbles, view: global, detail: type === 'dblclick' ? 2 :
    type === 'mousedown' || type === 'mouseup' ? 1 : 0, clientX: x, clientY: y, screenX: x, screenY: y, relatedTarget: related,
    buttons: type === 'mousedown' ? 1 : 0});
  event.isTrusted = true;
  return dispatch(target, event);
}

function fireFocus(target, type, bubbles, related) {
  var event = new FocusEvent(type, {bubbles: bubbles, view: global, relatedTarget: related});
  event.isTrusted = true;
  dispatch(target, event);
}

function element(name, tags, table, extra) {
  var type = makeInterface(name, HTMLElement);
  tags.split(' ').forEach(function (tag) { prototypes[tag] = type.prototype; });
  if (table) reflect(type.prototype, table);
  if (extra) accessors(type.prototype, extra);
  return type;
}

// The parts of a URL, as location and links show them.
function urlParts(href) {
  var match = /^([a-zA-Z][a-zA-Z0-9+.-]*:)(?:\/\/(?:[^\/?#@]*@)?(\[[^\]]*\]|[^\/?#:]*)(?::(\d*))?)?([^?#]*)(\?[^#]*)?(#.*)?$/.exec(href || '');
  if (!match) return {href: href || '', protocol: ':', host: '', hostname: '', port: '', pathname: '', search: '', hash: '', origin: 'null'};
  var protocol = lower(match[1]), hostname = lower(match[2] || ''), port = match[3] || '';
  if (port === '80' && protocol === 'http:' || port === '443' && protocol === 'https:') port = '';
  var host = hostname + (port ? ':' + port : '');
  return {
    href: href, protocol: protocol, hostname: hostname, port: port, host: host, pathname: match[4] || '',
    search: match[5] && match[5] !== '?' ? match[5] : '', hash: match[6] && match[6] !== '#' ? match[6] : '',
    origin: /^(https?|ftp):$/.test(protocol) ? protocol + '//' + host : 'null'
  };
}

function withPart(href, part, value) {
  var parts = urlParts(href);
  value = String(value);
  if (part === 'hash') parts.hash = value === '' ? '' : value.charAt(0) === '#' ? value : '#' + value;
  else if (part === 'search') parts.search = value === '' ? '' : value.charAt(0) === '?' ? value : '?' + value;
  else if (part === 'pathname') parts.pathname = value.charAt(0) === '/' ? value : '/' + value;
  else if (part === 'protocol') parts.protocol = value.replace(/:?$/, ':');
  else if (part === 'host') parts.host = value;
  else if (part === 'hostname') parts.host = value + (parts.port ? ':' + parts.port : '');
  else if (part === 'port') parts.host = parts.hostname + (value ? ':' + value : '');
  var authority = /^(https?|ftp|file):$/.test(parts.protocol) ? '//' + parts.host : '';
  return parts.protocol + authority + parts.pathname + parts.search + parts.hash;
}

var urlPartNames = ['protocol', 'host', 'hostname', 'port', 'pathname', 'search', 'hash', 'origin'];

function linkParts(prototype) {
  var table = {};
  urlPartNames.forEach(function (part) {
    table[part] = [function () { return N.getAttribute(this, 'href') === null ? '' : urlParts(this.href)[part]; },
      function (value) { if (part !== 'origin') { N.setAttribute(this, 'href', withPart(this.href, part, value)); changed(); } }];
  });
  accessors(prototype, table);
  methods(prototype, {toString: function () { return this.href; }});
}

var linkAttributes = {href: ['href', 'url'], target: ['target'], rel: ['rel'], download: ['download'],
  hreflang: ['hreflang'], type: ['type']};
linkParts(element('HTMLAnchorElement', 'a', linkAttributes, {
  name: [function () { return N.getAttribute(this, 'name') || ''; }, function (value) { N.setAttribute(this, 'name', String(value)); changed(); }],
  text: [function () { return N.textContent(this); }, function (value) { this.textContent = value; }]
}).prototype);
linkParts(element('HTMLAreaElement', 'area', {href: ['href', 'url'], target: ['target'], alt: ['alt'],
  shape: ['shape'], coords: ['coords']}).prototype);
element('HTMLImageElement', 'img', {alt: ['alt'], useMap: ['usemap'], name: ['name'],
  isMap: ['ismap', 'bool']}, {
  width: [function () { return N.borderBox(this)[2] || parseInt(N.getAttribute(this, 'width'), 10) || 0; },
    function (value) { N.setAttribute(this, 'width', String(value)); changed(); }],
  height: [function () { return N.borderBox(this)[3] || parseInt(N.getAttribute(this, 'height'), 10) || 0; },
    function (value) { N.setAttribute(this, 'height', String(value)); changed(); }],
  // An image outside the document (new Image()) is fetched once it has a source, as browsers
  // preload; the page fetches those in the document itself.
  src: [function () { return urlAttribute(this, 'src'); }, function (value) {
    N.setAttribute(this, 'src', String(value));
    changed();
    if (!N.contains(document, this)) N.loadImage(this);
  }],
  complete: [function () { return true; }],
  naturalWidth: [function () { return N.borderBox(this)[2]; }],
  naturalHeight: [function () { return N.borderBox(this)[3]; }]
});
put(global, 'Image', function Image(width, height) {
  var image = N.createElement(document, 'img', false);
  if (width !== undefined) N.setAttribute(image, 'width', String(width));
  if (height !== undefined) N.setAttribute(image, 'height', String(height));
  return image;
});
element('HTMLScriptElement', 'script', {src: ['src', 'url'], type: ['type'], charset: ['charset'],
  async: ['async', 'bool'], defer: ['defer', 'bool']}, {
  text: [function () { return N.textContent(this); }, function (value) { this.textContent = value; }]
});
element('HTMLLinkElement', 'link', {href: ['href', 'url'], rel: ['rel'], type: ['type'], media: ['media']});
element('HTMLStyleElement', 'style', {type: ['type'], media: ['media']});
element('HTMLMetaElement', 'meta', {name: ['name'], content: ['content'], httpEquiv: ['http-equiv']});
element('HTMLBaseElement', 'base', {href: ['href', 'url'], target: ['target']});
element('HTMLTitleElement', 'title', null, {
  text: [function () { return N.textContent(this); }, function (value) { this.textContent = value; }]
});
// A frame element's window, by the host's id (0: none): this window's frames are its frame
// elements' in document order.
function frameWindowId(frame) {
  if (!N.contains(document, frame)) return 0;
  var child = childWindows(ownWindow())[N.query(document, 'iframe, frame', true).indexOf(frame)];
  return child ? child.id : 0;
}

// Its document is of the same origin only: null otherwise, as browsers answer.
var frameAccessors = {contentWindow: [function () { return windowById(frameWindowId(this)); }],
  contentDocument: [function () { var other = N.windowGlobal(frameWindowId(this)); return other ? other.document : null; }]};
element('HTMLIFrameElement', 'iframe', {src: ['src', 'url'], name: ['name'], width: ['width'], height: ['height']}, frameAccessors);
element('HTMLFrameElement', 'frame', {src: ['src', 'url'], name: ['name'], noResize: ['noresize', 'bool']}, frameAccessors);
element('HTMLFrameSetElement', 'frameset', {rows: ['rows'], cols: ['cols']});
element('HTMLBodyElement', 'body', {bgColor: ['bgcolor'], background: ['background']});
element('HTMLHeadElement', 'head');
element('HTMLHtmlElement', 'html');
element('HTMLDivElement', 'div', {align: ['align']});
element('HTMLSpanElement', 'span');
element('HTMLParagraphElement', 'p', {align: ['align']});
element('HTMLHeadingElement', 'h1 h2 h3 h4 h5 h6', {align: ['align']});
element('HTMLUListElement', 'ul');
element('HTMLOListElement', 'ol', {start: ['start', 'int', 1], type: ['type'], reversed: ['reversed', 'bool']});
element('HTMLLIElement', 'li', {value: ['value', 'int']});
element('HTMLDListElement', 'dl');
element('HTMLPreElement', 'pre');
element('HTMLBRElement', 'br');
element('HTMLHRElement', 'hr');
element('HTMLQuoteElement', 'blockquote q', {cite: ['cite', 'url']});
element('HTMLTableElement', 'table', {border: ['border'], cellPadding: ['cellpadding'], cellSpacing: ['cellspacing'],
  width: ['width'], summary: ['summary']}, {
  rows: [function () { var table = this; return liveCollection(function () { return N.query(table, ':scope > tr, :scope > * > tr', true); }); }],
  tBodies: [function () { var table = this; return liveCollection(function () { return N.query(table, ':scope > tbody', true); }); }],
  caption: [function () { return N.query(this, ':scope > caption', false); }],
  tHead: [function () { return N.query(this, ':scope > thead', false); }],
  tFoot: [function () { return N.query(this, ':scope > tfoot', false); }]
});
element('HTMLTableSectionElement', 'thead tbody tfoot', null, {
  rows: [function () { var section = this; return liveCollection(function () { return N.query(section, ':scope > tr', true); }); }]
});
element('HTMLTableRowElement', 'tr', null, {
  cells: [function () { var row = this; return liveCollection(function () { return N.query(row, ':scope > td, :scope > th', true); }); }],
  rowIndex: [function () { var table = this.closest('table'); return table ? Array.prototype.indexOf.call(N.query(table, 'tr', true), this) : -1; }]
});
element('HTMLTableCellElement', 'td th', {colSpan: ['colspan', 'int', 1], rowSpan: ['rowspan', 'int', 1],
  headers: ['headers'], align: ['align'], vAlign: ['valign'], width: ['width']}, {
  cellIndex: [function () { var row = N.parent(this); return row ? childrenOf(row, true).indexOf(this) : -1; }]
});
element('HTMLTemplateElement', 'template', null, {content: [function () { return N.templateContent(this); }]});
element('HTMLCanvasElement', 'canvas', {width: ['width', 'int', 300], height: ['height', 'int', 150]});

// Forms and their controls; their values, checkedness and selection are the page's form state,
// which the reader's typing and clicking change too.
function formOf(control) {
  var id = N.getAttribute(control, 'form');
  if (id !== null) return document.getElementById(id);
  for (var node = N.parent(control); node; node = N.parent(node)) if (N.nodeType(node) === 1 && N.localName(node) === 'form') return node;
  return null;
}

var controlSelector = 'button, fieldset, input, object, output, select, textarea';

function inputType(input) {
  var type = lower(N.getAttribute(input, 'type') || 'text');
  return /^(hidden|text|search|tel|url|email|password|date|month|week|time|datetime-local|number|range|color|checkbox|radio|file|submit|image|reset|button)$/.test(type) ? type : 'text';
}

function checkable(input) { var type = inputType(input); return type === 'checkbox' || type === 'radio'; }

function checked(input) { return N.controlChecked(input); }

function setChecked(input, value) {
  N.setControlChecked(input, !!value);
  changed();
}

// The radio button of input's group that is checked, or null.
function checkedRadio(input) {
  var name = N.getAttribute(input, 'name');
  if (!name) return checked(input) ? input : null;
  var form = formOf(input);
  return N.query(form || document, 'input[type=radio][name=' + quote(name) + ']', true).filter(function (other) {
    return formOf(other) === form && checked(other);
  })[0] || null;
}

function setValue(control, value) {
  N.setControlValue(control, value === null ? '' : String(value));
  changed();
}

var controlAttributes = {name: ['name'], disabled: ['disabled', 'bool'], autofocus: ['autofocus', 'bool'],
  required: ['required', 'bool']};
var controlAccessors = {form: [function () { return formOf(this); }]};

function extend(a, b) { var result = {}, k; for (k in a) result[k] = a[k]; for (k in b) result[k] = b[k]; return result; }

var HTMLInputElement = element('HTMLInputElement', 'input', extend(controlAttributes, {
  defaultValue: ['value'], placeholder: ['placeholder'], readOnly: ['readonly', 'bool'], size: ['size', 'int', 20],
  maxLength: ['maxlength', 'int', -1], defaultChecked: ['checked', 'bool'], src: ['src', 'url'], alt: ['alt'],
  min: ['min'], max: ['max'], step: ['step'], pattern: ['pattern'], multiple: ['multiple', 'bool'], accept: ['accept']
}), extend(controlAccessors, {
  type: [function () { return inputType(this); }, function (value) { N.setAttribute(this, 'type', String(value)); changed(); }],
  value: [function () { return N.controlValue(this); }, function (value) { setValue(this, value); }],
  checked: [function () { return checked(this); }, function (value) { setChecked(this, value); }]
}));
methods(HTMLInputElement.prototype, {select: function () {}, setSelectionRange: function () {}});

var HTMLTextAreaElement = element('HTMLTextAreaElement', 'textarea', extend(controlAttributes, {
  placeholder: ['placeholder'], readOnly: ['readonly', 'bool'], rows: ['rows', 'int', 2], cols: ['cols', 'int', 20]
}), extend(controlAccessors, {
  type: [function () { return 'textarea'; }],
  defaultValue: [function () { return N.textContent(this); }, function (value) { this.textContent = value; }],
  value: [function () { return N.controlValue(this); }, function (value) { setValue(this, value); }]
}));
methods(HTMLTextAreaElement.prototype, {select: function () {}});

element('HTMLButtonElement', 'button', extend(controlAttributes, {value: ['value']}), extend(controlAccessors, {
  type: [function () { var type = lower(N.getAttribute(this, 'type') || ''); return type === 'reset' || type === 'button' ? type : 'submit'; },
    function (value) { N.setAttribute(this, 'type', String(value)); changed(); }]
}));

function optionsOf(select) { return N.query(select, 'option', true); }

function setSelectedIndex(select, index) {
  N.setSelectedIndex(select, index);
  changed();
}

function addOption(select, option, before) {
  insert(select, option, typeof before === 'number' ? optionsOf(select)[before] || null : before || null);
}

function removeOption(select, index) {
  var option = optionsOf(select)[index];
  if (option) option.remove();
}

// options[index] = option: in place of the one there, after empty ones up to it; null takes it out.
function setOption(select, index, option) {
  var options = optionsOf(select);
  if (option === null || option === undefined) return removeOption(select, index);
  if (index < options.length) return N.parent(options[index]).replaceChild(option, options[index]);
  for (var i = options.length; i < index; i++) insert(select, new global.Option(), null);
  insert(select, option, null);
}

function setOptionCount(select, count) {
  var options = optionsOf(select);
  for (var i = options.length - 1; i >= count; i--) options[i].remove();
  for (i = options.length; i < count; i++) insert(select, new global.Option(), null);
}

function optionsCollection(select) {
  var api = {};
  methods(api, {
    add: function (option, before) { addOption(select, option, before); },
    remove: function (index) { removeOption(select, +index); }
  });
  accessors(api, {selectedIndex: [function () { return N.selectedIndex(select); }, function (index) { setSelectedIndex(select, +index); }]});
  return liveCollection(function () { return optionsOf(select); }, {api: api, assign: function (key, value) {
    if (typeof key === 'number') setOption(select, key, value);
    else if (key === 'length') setOptionCount(select, Math.max(0, +value || 0));
    else return false;
    return true;
  }});
}

var HTMLSelectElement = element('HTMLSelectElement', 'select', extend(controlAttributes, {multiple: ['multiple', 'bool'],
  size: ['size', 'int']}), extend(controlAccessors, {
  type: [function () { return N.getAttribute(this, 'multiple') !== null ? 'select-multiple' : 'select-one'; }],
  options: [function () { var state = ownState(this); return state.options || (state.options = optionsCollection(this)); }],
  length: [function () { return optionsOf(this).length; }, function (count) { setOptionCount(this, Math.max(0, +count || 0)); }],
  selectedIndex: [function () { return N.selectedIndex(this); }, function (index) { setSelectedIndex(this, +index); }],
  value: [function () { return N.controlValue(this); }, function (value) { setValue(this, value); }],
  selectedOptions: [function () { return optionsOf(this).filter(function (o, i) { return o.selected; }); }]
}));
methods(HTMLSelectElement.prototype, {
  add: function (option, before) { addOption(this, option, before); },
  // Without an index it is the element's own remove.
  remove: function (index) {
    if (arguments.length === 0) Element.prototype.remove.call(this);
    else removeOption(this, +index);
  },
  item: function (index) { return optionsOf(this)[index] || null; },
  namedItem: function (name) { return this.options.namedItem(name); }
});
// select[index] is its option there, and takes one as options[index] does.
proxies.select = namedProperties(function (select, key) {
  return indexKey(key) >= 0 ? optionsOf(select)[indexKey(key)] : undefined;
}, false, function (select, key, value) {
  if (indexKey(key) < 0) return false;
  setOption(select, indexKey(key), value);
  return true;
});

element('HTMLOptionElement', 'option', {disabled: ['disabled', 'bool'], label: ['label'], defaultSelected: ['selected', 'bool']}, {
  value: [function () { var value = N.getAttribute(this, 'value'); return value === null ? this.text : value; },
    function (value) { N.setAttribute(this, 'value', String(value)); changed(); }],
  text: [function () { return N.textContent(this).replace(/[ \t\n\f\r]+/g, ' ').replace(/^ | $/g, ''); },
    function (value) { this.textContent = value; }],
  selected: [function () {
    var select = this.closest('select');
    if (select) N.selectedIndex(select);  // options that came or went settle first
    return N.optionSelected(this);
  }, function (value) { N.setOptionSelected(this, !!value); changed(); }],
  index: [function () { var select = this.closest('select'); return select ? optionsOf(select).indexOf(this) : 0; }],
  form: [function () { var select = this.closest('select'); return select ? formOf(select) : null; }]
});
put(global, 'Option', function Option(text, value, defaultSelected, isSelected) {
  var option = N.createElement(document, 'option', false);
  if (text !== undefined) N.append(option, N.createText(document, String(text)));
  if (value !== undefined) N.setAttribute(option, 'value', String(value));
  if (defaultSelected) N.setAttribute(option, 'selected', '');
  if (defaultSelected || isSelected) N.setOptionSelected(option, !!isSelected);
  return option;
});

element('HTMLLabelElement', 'label', {htmlFor: ['for']}, {
  control: [function () {
    var id = N.getAttribute(this, 'for');
    if (id !== null) return document.getElementById(id);
    return N.query(this, 'button, input:not([type=hidden]), select, textarea', false);
  }],
  form: [function () { return formOf(this); }]
});
element('HTMLFieldSetElement', 'fieldset', {disabled: ['disabled', 'bool'], name: ['name']});
element('HTMLLegendElement', 'legend');

function resetForm(form) {
  if (!fire(form, 'reset', true, true)) return;
  N.resetForm(form);
  changed();
}

// A radio group (or any controls of one name) as form.elements finds them: value is the checked radio's.
function RadioNodeList(items) { NodeList.call(this, items); }
RadioNodeList.prototype = Object.create(NodeList.prototype);
put(RadioNodeList.prototype, 'constructor', RadioNodeList);
accessors(RadioNodeList.prototype, {value: [function () {
  var radio = this.__items.filter(function (item) { return isRadio(item) && checked(item); })[0];
  return radio ? radio.value : '';
}, function (value) {
  var radio = this.__items.filter(function (item) { return isRadio(item) && item.value === String(value); })[0];
  if (radio) setChecked(radio, true);
}]});
put(global, 'RadioNodeList', RadioNodeList);

function isRadio(element) { return N.localName(element) === 'input' && inputType(element) === 'radio'; }

function oneOrList(found) { return found.length > 1 ? new RadioNodeList(found) : found[0] || null; }

// The form's listed controls in tree order, image buttons left out as the standard says.
function listedControls(form) {
  return N.query(document, controlSelector, true).filter(function (control) {
    return formOf(control) === form && !(N.localName(control) === 'input' && inputType(control) === 'image');
  });
}

function formElements(form) {
  var state = ownState(form);
  return state.elements || (state.elements = liveCollection(function () { return listedControls(form); }, {byName: oneOrList}));
}

element('HTMLFormElement', 'form', {action: ['action', 'url'], method: ['method', 'text', 'get'], target: ['target'],
  name: ['name'], enctype: ['enctype', 'text', 'application/x-www-form-urlencoded'], acceptCharset: ['accept-charset'],
  noValidate: ['novalidate', 'bool']}, {
  elements: [function () { return formElements(this); }],
  length: [function () { return formElements(this).length; }]
});
// form[index] and form[name]: its controls, else its images, by id or name.
proxies.form = namedProperties(function (form, key) {
  var elements = formElements(form);
  if (indexKey(key) >= 0) return elements[indexKey(key)];
  var found = named(listedControls(form), key);
  if (!found.length) found = named(N.query(form, 'img', true), key);
  return found.length ? oneOrList(found) : undefined;
}, true);
methods(prototypes.form, {
  submit: function () { N.submitForm(this); },  // no submit event, as in browsers
  requestSubmit: function () { if (fire(this, 'submit', true, true)) N.submitForm(this); },
  reset: function () { resetForm(this); },
  checkValidity: function () { return true; }
});

// A click's activation behaviour, after its event was not cancelled.
function activate(target) {
  var input = N.nodeType(target) === 1 && N.localName(target) === 'input' && N.isHtml(target) ? target : null;
  var toggled = input && checkable(input) && !(inputType(input) === 'radio' && checked(input));
  var before = input && checked(input);
  var previous = toggled && inputType(input) === 'radio' ? checkedRadio(input) : null;
  if (toggled) setChecked(input, inputType(input) === 'radio' ? true : !before);
  var event = new MouseEvent('click', {bubbles: true, cancelable: true, view: global, detail: 1});
  event.isTrusted = true;
  if (!dispatch(target, event)) {
    if (toggled) setChecked(previous || input, previous ? true : before);  // a cancelled click undoes the check
    return;
  }
  if (toggled) {
    fire(input, 'input', true, false);
    fire(input, 'change', true, false);
  }
  for (var node = target; node && N.nodeType(node) === 1; node = N.parent(node)) {
    if (!N.isHtml(node)) continue;
    var name = N.localName(node);
    if ((name === 'a' || name === 'area') && N.getAttribute(node, 'href') !== null) {
      var href = N.getAttribute(node, 'href');
      if (/^\s*javascript:/i.test(href)) runJavaScriptUrl(href);
      else N.followLink(node);
      return;
    }
    if (name === 'input' || name === 'button') {
      var type = name === 'input' ? inputType(node) : node.type;
      var form = formOf(node);
      if (form && (type === 'submit' || type === 'image')) { if (fire(form, 'submit', true, true)) N.submitForm(form); }
      else if (form && type === 'reset') resetForm(form);
      return;
    }
    if (name === 'label') {
      var control = node.control;
      // A click on the label's own control needs no second one.
      if (control && control !== target && !N.contains(control, target)) {
        control.focus();
        activate(control);
      }
      return;
    }
  }
}

// The document.
var Document = makeInterface('Document', Node);
methods(Document.prototype, parentMethods);
accessors(Document.prototype, parentAccessors);
defineHandlers(Document.prototype);

function documentBase() {
  var base = N.query(document, 'base[href]', false);
  return base ? N.resolve(N.getAttribute(base, 'href'), currentUrl) || currentUrl : currentUrl;
}

var months = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];

// A cookie's expiry date ("Thu, 01 Jan 1970 00:00:00 GMT" and its variants), in milliseconds.
function cookieDate(text) {
  var match = /(\d{1,2})[ -]([A-Za-z]{3})[a-z]*[ -](\d{2,4})\s+(\d{1,2}):(\d{2}):(\d{2})/.exec(text);
  if (!match || months.indexOf(lower(match[2])) < 0) return null;
  var year = +match[3];
  if (year < 100) year += year < 70 ? 2000 : 1900;
  return Date.UTC(year, months.indexOf(lower(match[2])), +match[1], +match[4], +match[5], +match[6]);
}

// Cookies in the storage's "cookie" area: each value with its expiry time (or nothing) after a tab.
function readCookies() {
  var items = N.storageItems('cookie'), shown = [];
  for (var i = 0; i < items.length; i += 2) {
    var tab = items[i + 1].lastIndexOf('\t'), expires = items[i + 1].slice(tab + 1);
    if (expires !== '' && +expires <= Date.now()) { N.storageRemove('cookie', items[i]); continue; }
    var value = items[i + 1].slice(0, tab);
    shown.push(items[i] ? items[i] + '=' + value : value);
  }
  return shown.join('; ');
}

function writeCookie(text) {
  var parts = String(text).split(';');
  var pair = parts.shift(), equals = pair.indexOf('=');
  var name = (equals < 0 ? '' : pair.slice(0, equals)).replace(/^\s+|\s+$/g, '');
  var value = (equals < 0 ? pair : pair.slice(equals + 1)).replace(/^\s+|\s+$/g, '');
  var expires = null;
  parts.forEach(function (part) {
    var at = part.indexOf('='), key = lower(part.slice(0, at < 0 ? part.length : at).replace(/^\s+|\s+$/g, ''));
    var setting = at < 0 ? '' : part.slice(at + 1).replace(/^\s+|\s+$/g, '');
    if (key === 'max-age' && /^-?\d+$/.test(setting)) expires = Date.now() + 1000 * parseInt(setting, 10);
    else if (key === 'expires' && expires === null && cookieDate(setting) !== null) expires = cookieDate(setting);
  });
  N.storageRemove('cookie', name);
  if (expires === null || expires > Date.now()) N.storageSet('cookie', name, value + '\t' + (expires === null ? '' : expires));
}

// document[name]: its forms, images, embeds and objects by name, objects and named images by id too.
function documentNamed(doc, key) {
  if (typeof key !== 'string' || key === '') return undefined;
  var name = quote(key);
  var found = N.query(doc, 'form[name=' + name + '], img[name=' + name + '], embed[name=' + name + '], object[name=' + name +
    '], object[id=' + name + '], img[id=' + name + '][name]:not([name=""])', true);
  return found.length === 0 ? undefined : found.length === 1 ? found[0] : new NodeList(found);
}

// Scripts read the document more than any other wrapper, so its own properties are read from
// the target straight away: the document's accessors give the same answers there (the natives
// take the target for the node, and hand out the one wrapper).
proxies.Document = {
  get: function (target, key, receiver) {
    var own = definedOn(receiver, key);
    if (own) return getDefined(own, receiver);
    var value = target[key];
    if (value !== undefined || key in target) return value;
    var found = documentNamed(receiver, key);
    return found === undefined ? value : found;
  },
  set: function (target, key, value, receiver) {
    var own = definedOn(receiver, key);
    if (own) setDefined(own, key, value, receiver);
    else target[key] = value;
    return true;
  },
  has: function (target, key) {
    if (key in target) return true;
    var wrapper = N.wrapper(target);
    return hasOwn.call(wrapper, key) || documentNamed(wrapper, key) !== undefined;
  }
};

var collectionSelectors = {forms: 'form', images: 'img', links: 'a[href], area[href]', anchors: 'a[name]',
  scripts: 'script', embeds: 'embed', plugins: 'embed'};

function namedCollection(selector) {
  return [function () { return liveCollection(function () { return N.query(document, selector, true); }); }];
}

var documentAccessors = {
  documentElement: [function () { return childrenOf(this, true)[0] || null; }],
  head: [function () { return N.query(this, 'html > head', false); }],
  body: [function () { return N.query(this, 'html > body, html > frameset', false); }, function (body) {
    var old = this.body, root = this.documentElement;
    if (old) root.replaceChild(body, old); else if (root) root.appendChild(body);
  }],
  title: [function () {
    var title = N.query(this, 'title', false);
    return title ? N.textContent(title).replace(/[ \t\n\f\r]+/g, ' ').replace(/^ | $/g, '') : '';
  }, function (value) {
    var title = N.query(this, 'title', false);
    if (!title && this.head) { title = N.createElement(this, 'title', false); N.append(this.head, title); }
    if (title) title.textContent = value;
  }],
  readyState: [function () { return N.readyState(); }],
  URL: [function () { return currentUrl; }],
  documentURI: [function () { return currentUrl; }],
  referrer: [function () { return N.setting('referrer'); }],
  domain: [function () { return urlParts(currentUrl).hostname; }],
  location: [function () { return location; }, function (value) { location.href = value; }],
  cookie: [function () { return readCookies(); }, function (value) { writeCookie(value); }],
  defaultView: [thisWindow],
  activeElement: [function () { var focused = N.focused(); return focused && N.contains(document, focused) ? focused : this.body; }],
  compatMode: [function () { return 'CSS1Compat'; }],
  characterSet: [function () { return 'UTF-8'; }],
  charset: [function () { return 'UTF-8'; }],
  contentType: [function () { return 'text/html'; }],
  doctype: [function () { var first = N.firstChild(this); return first && N.nodeType(first) === 10 ? first : null; }],
  currentScript: [function () { return N.currentScript(); }],
  hidden: [function () { return false; }],
  visibilityState: [function () { return 'visible'; }],
  implementation: [function () { return implementation; }]
};
for (var kind in collectionSelectors) documentAccessors[kind] = namedCollection(collectionSelectors[kind]);
accessors(Document.prototype, documentAccessors);

var implementation = {
  hasFeature: function () { return true; },
  createHTMLDocument: function (title) {
    var inert = N.createDocument();
    if (title !== undefined) inert.title = title;
    return inert;
  }
};

methods(Document.prototype, {
  getElementById: function (id) { return String(id) === '' ? null : N.query(this, '[id=' + quote(id) + ']', false); },
  getElementsByName: function (name) {
    var selector = '[name=' + quote(name) + ']';
    return liveCollection(function () { return N.query(document, selector, true); });
  },
  createElement: function (name) {
    name = String(name);
    if (!/^[A-Za-z][^\s\/>\x00]*$/.test(name)) fail('InvalidCharacterError', 'not an element name: ' + name);
    return N.createElement(this, lower(name), false);
  },
  createElementNS: function (namespace, name) {
    return namespace === 'http://www.w3.org/1999/xhtml' ? this.createElement(name) : N.createElement(this, String(name), true);
  },
  createTextNode: function (data) { return N.createText(this, String(data)); },
  createComment: function (data) { return N.createComment(this, String(data)); },
  createDocumentFragment: function () { return N.createFragment(this); },
  createEvent: function (kind) {
    var type = eventKinds[lower(kind)];
    if (!type) fail('NotSupportedError', 'no such kind of event: ' + kind);
    var event = new type('');
    return event;
  },
  write: function () {
    var text = Array.prototype.join.call(arguments, '');
    if (!N.write(text)) N.log('script: document.write outside parsing is ignored');
    version++;
  },
  writeln: function () { this.write(Array.prototype.join.call(arguments, '') + '\n'); },
  open: function () { return this; },
  close: function () {},
  hasFocus: function () { return true; },
  getSelection: function () { return global.getSelection(); },
  elementFromPoint: function (x, y) {
    x = +x; y = +y;
    var view = N.viewport();
    return x >= 0 && y >= 0 && x < view[0] && y < view[1] ? N.elementAt(x, y) : null;
  },
  execCommand: function () { return false; },
  queryCommandSupported: function () { return false; }
});

// The window: the global object itself.
var Window = makeInterface('Window', EventTarget);
var windowName = N.setting('name');
var currentUrl = N.setting('url');
['addEventListener', 'removeEventListener', 'dispatchEvent'].forEach(function (name) {
  put(global, name, EventTarget.prototype[name]);
});
defineHandlers(global);
var windowAccessors = {
  window: [thisWindow], self: [thisWindow],
  top: [function () { return windowById(topOf(ownWindow())) || thisWindow(); }],
  parent: [function () { return windowById(N.parentWindow(ownWindow())) || thisWindow(); }],
  frames: [function () { defineFrames(); return thisWindow(); }], opener: [function () { return null; }],
  frameElement: [function () { return frameElementOf(ownWindow()); }],
  length: [function () { return childWindows(ownWindow()).length; }],
  closed: [function () { return false; }],
  name: [function () { return windowName; }, function (value) { windowName = String(value); }],
  document: [function () { return document; }],
  location: [function () { return location; }, function (value) { location.href = value; }],
  innerWidth: [function () { return N.viewport()[0]; }], innerHeight: [function () { return N.viewport()[1]; }],
  outerWidth: [function () { return N.viewport()[0]; }], outerHeight: [function () { return N.viewport()[1]; }],
  scrollX: [function () { return N.viewport()[2]; }], scrollY: [function () { return N.viewport()[3]; }],
  pageXOffset: [function () { return N.viewport()[2]; }], pageYOffset: [function () { return N.viewport()[3]; }],
  devicePixelRatio: [function () { return N.viewport()[6]; }],
  screenX: [function () { return 0; }], screenY: [function () { return 0; }]
};
// Other frames' windows: stand-ins that follow their frame from document to document, one a
// window for this realm. What is safe across origins (location set, postMessage, the frame
// tree, closed) they answer themselves; everything else is the global of the document shown
// now, of the same origin only. A window is the same object to the script that runs, whichever
// realm's function hands it out (N.windowObject): its own global, or its realm's stand-in.
function ownWindow() { return N.ownWindow(); }
var windowProxies = {};

function windowById(id) { return id ? N.windowObject(id) : null; }

// What a plain call gets for this: the global of the realm whose script runs now.
function runningGlobal() { return this; }

function thisWindow() { return runningGlobal() === global ? global : windowById(ownWindow()) || global; }

// A value read from another window's global: a window there is this realm's object for it.
function asSeenHere(value) {
  var id = typeof value === 'object' && value !== null ? N.windowId(value) : 0;
  return id ? windowById(id) : value;
}

function topOf(id) {
  if (!id) return 0;
  for (var up = N.parentWindow(id); up; up = N.parentWindow(id)) id = up;
  return id;
}

function childWindows(id) {
  var flat = id ? N.childWindows(id) : [], list = [];
  for (var i = 0; i < flat.length; i += 2) list.push({id: flat[i], name: flat[i + 1]});
  return list;
}

// A window's frame by index or name, as window[0] and window.name find it.
function childWindow(id, key) {
  var list = childWindows(id), index = indexKey(key);
  if (index >= 0) return list[index] ? windowById(list[index].id) : undefined;
  for (var i = 0; i < list.length; i++) if (list[i].name === key) return windowById(list[i].id);
  return undefined;
}

function originOf(url) { return urlParts(url).origin; }

// The global of the document a window shows; null when it shows none (its frame has gone).
function reach(id) {
  var other = N.windowGlobal(id);
  if (other === false) fail('SecurityError', 'a frame of another origin is not reachable');
  return other;
}

// Whether a window is still in the frame tree: the top one, or a frame of its parent.
function inTree(id) {
  var up = N.parentWindow(id);
  if (!up) return id === topOf(ownWindow());
  return childWindows(up).some(function (child) { return child.id === id; });
}

// The frame or iframe element of the parent's document that holds a window, when the parent
// is reachable; null for the top window or a parent of another origin, as browsers answer.
function frameElementOf(id) {
  var up = N.parentWindow(id), other = up ? N.windowGlobal(up) : null;
  if (!other) return null;
  var list = childWindows(up);
  for (var i = 0; i < list.length; i++)
    if (list[i].id === id) return other.document.querySelectorAll('iframe, frame')[i] || null;
  return null;
}

function navigateWindow(id, url, replace) {
  url = String(url);
  if (/^\s*javascript:/i.test(url)) { N.log('script: a javascript: address is not run in another frame'); return; }
  var absolute = N.resolve(url, documentBase());
  if (absolute === null) fail('SyntaxError', 'not an address: ' + url);
  N.navigateWindow(id, absolute, replace);
}

function postMessageTo(id, message, targetOrigin) {
  var own = originOf(currentUrl);
  var target = targetOrigin === '/' ? own : String(targetOrigin);
  if (target !== '*' && target !== originOf(N.windowOrigin(id))) return;
  var text = JSON.stringify(message);
  N.postMessageTo(id, text === undefined ? 'null' : text, own);
}

// The parts of a window that other origins may use, as the standard lists them.
var crossOriginSafe = {window: 1, self: 1, location: 1, close: 1, closed: 1, focus: 1, blur: 1, frames: 1, length: 1,
  top: 1, opener: 1, parent: 1, postMessage: 1, then: 1};

function windowProxy(id) {
  // Across origins, location only takes a new address; read, it is the document's own.
  var place = {};
  var placeAccessors = {href: [function () { return reach(id).location.href; },
    function (value) { navigateWindow(id, value, false); }]};
  urlPartNames.forEach(function (part) {
    placeAccessors[part] = [function () { return reach(id).location[part]; },
      function (value) { reach(id).location[part] = value; }];
  });
  accessors(place, placeAccessors);
  methods(place, {
    assign: function (url) { reach(id).location.assign(url); },
    replace: function (url) { navigateWindow(id, url, true); },
    reload: function () { reach(id).location.reload(); },
    toString: function () { return place.href; }
  });
  var target = {}, proxy;
  accessors(target, {
    location: [function () { var other = N.windowGlobal(id); return other ? other.location : place; },
      function (value) { navigateWindow(id, value, false); }],
    window: [function () { return proxy; }], self: [function () { return proxy; }], frames: [function () { return proxy; }],
    parent: [function () { return windowById(N.parentWindow(id)) || proxy; }],
    top: [function () { return windowById(topOf(id)); }],
    opener: [function () { return null; }],
    length: [function () { return childWindows(id).length; }],
    closed: [function () { return !inTree(id); }]
  });
  methods(target, {
    postMessage: function (message, targetOrigin) { postMessageTo(id, message, targetOrigin); },
    close: function () {}, focus: function () {}, blur: function () {}
  });
  proxy = new Proxy(target, {
    get: function (object, key) {
      if (hasOwn.call(crossOriginSafe, key)) return object[key];
      // Its frames by index, to every origin; an index past them is the document's own business.
      var child = indexKey(key) >= 0 ? childWindow(id, key) : undefined;
      if (child !== undefined) return child;
      var other = reach(id);
      if (other && key in other) return asSeenHere(other[key]);
      return childWindow(id, key);
    },
    set: function (object, key, value) {
      if (key === 'location') object.location = value;
      else { var other = reach(id); if (other) other[key] = value; }
      return true;
    },
    has: function (object, key) {
      if (hasOwn.call(crossOriginSafe, key)) return true;
      if (indexKey(key) >= 0 && childWindow(id, key) !== undefined) return true;
      var other = reach(id);
      return !!other && key in other || childWindow(id, key) !== undefined;
    },
    deleteProperty: function (object, key) { var other = reach(id); return !other || delete other[key]; }
  });
  return proxy;
}

// The global answers for its frames by index and name, as window.frames is the window itself:
// each key the page's own globals do not take, looked up when it is read. The keys are brought
// up to date before each script, the load event, a read of frames, and when another frame's
// script gets the window.
var framesDefined = {};
function defineFrames() {
  childWindows(ownWindow()).forEach(function (child, index) {
    [String(index), child.name].forEach(function (key) {
      if (key === '' || hasOwn.call(framesDefined, key) || hasOwn.call(global, key)) return;
      framesDefined[key] = true;
      Object.defineProperty(global, key, {get: function () { return childWindow(ownWindow(), key); },
        set: function (value) { Object.defineProperty(global, key, {value: value, writable: true, enumerable: true, configurable: true}); },
        configurable: true});
    });
  });
}

// Most of them are replaceable: a page's own global of that name takes their place.
['self', 'parent', 'frames', 'opener', 'length', 'innerWidth', 'innerHeight', 'outerWidth', 'outerHeight',
 'scrollX', 'scrollY', 'pageXOffset', 'pageYOffset', 'devicePixelRatio', 'screenX', 'screenY'].forEach(function (name) {
  windowAccessors[name][1] = function (value) {
    Object.defineProperty(global, name, {value: value, writable: true, enumerable: true, configurable: true});
  };
});
accessors(global, windowAccessors);
put(global, 'screen', {});
accessors(global.screen, {width: [function () { return N.viewport()[0]; }], height: [function () { return N.viewport()[1]; }],
  availWidth: [function () { return N.viewport()[0]; }], availHeight: [function () { return N.viewport()[1]; }],
  colorDepth: [function () { return 24; }], pixelDepth: [function () { return 24; }]});

function scrollArguments(args, current) {
  if (typeof args[0] === 'object' && args[0] !== null)
    return [args[0].left !== undefined ? +args[0].left : current[0], args[0].top !== undefined ? +args[0].top : current[1]];
  return [+args[0] || 0, +args[1] || 0];
}

// Timers: the callbacks here, the schedule in the context's queue.
var timers = {};
var frames = [], nextFrame = 0;

function addTimer(callback, delay, args, repeat) {
  if (typeof callback !== 'function') {
    var code = String(callback);
    callback = function () { (0, eval)(code); };
  }
  var id = N.addTimer(+delay || 0, repeat);
  timers[id] = {callback: callback, args: args, repeat: repeat};
  return id;
}

function clearTimer(id) {
  id = +id;
  if (!timers[id]) return;
  delete timers[id];
  N.clearTimer(id);
}

methods(global, {
  setTimeout: function (callback, delay) { return addTimer(callback, delay, Array.prototype.slice.call(arguments, 2), false); },
  setInterval: function (callback, delay) { return addTimer(callback, delay, Array.prototype.slice.call(arguments, 2), true); },
  clearTimeout: clearTimer,
  clearInterval: clearTimer,
  requestAnimationFrame: function (callback) {
    frames.push({id: ++nextFrame, callback: callback});
    N.wantFrames(true);
    return nextFrame;
  },
  cancelAnimationFrame: function (id) { frames = frames.filter(function (frame) { return frame.id !== id; }); },
  alert: function (message) { N.alert(message === undefined ? '' : String(message)); },
  confirm: function (message) { return N.confirm(message === undefined ? '' : String(message)); },
  prompt: function (message, value) { return N.prompt(message === undefined ? '' : String(message), value === undefined ? '' : String(value)); },
  open: function (url, target) {
    url = url === undefined || url === '' ? 'about:blank' : N.resolve(String(url), documentBase()) || String(url);
    N.openWindow(url, target === undefined || target === '' ? '_blank' : String(target));
    return null;
  },
  close: function () { N.log('script: window.close() is only for windows a script opened'); },
  focus: function () {},
  blur: function () {},
  print: function () { N.log('script: print() is not available here'); },
  stop: function () {},
  getComputedStyle: function (element) {
    if (!N.isNode(element) || N.nodeType(element) !== 1) throw new TypeError('getComputedStyle: not an element');
    return computedStyle(element);
  },
  scrollTo: function () { var at = scrollArguments(arguments, [N.viewport()[2], N.viewport()[3]]); N.scrollTo(at[0], at[1]); },
  scroll: function () { global.scrollTo.apply(global, arguments); },
  scrollBy: function () {
    var view = N.viewport(), by = scrollArguments(arguments, [0, 0]);
    N.scrollTo(view[2] + by[0], view[3] + by[1]);
  },
  postMessage: function (message, targetOrigin) {
    var origin = urlParts(currentUrl).origin;
    if (targetOrigin !== '*' && targetOrigin !== '/' && targetOrigin !== origin) return;
    global.setTimeout(function () {
      var event = new MessageEvent('message', {data: message, origin: origin, source: global});
      event.isTrusted = true;
      dispatch(global, event);
    }, 0);
  },
  getSelection: function () {
    return {rangeCount: 0, toString: function () { return ''; }, removeAllRanges: function () {}, addRange: function () {}};
  },
  matchMedia: function (query) { return new MediaQueryList(String(query)); }
});

// matchMedia's lists: matches looks at the viewport each time; after a resize, the lists whose
// answer changed tell their listeners.
var MediaQueryList = makeInterface('MediaQueryList', EventTarget, function MediaQueryList(media) {
  put(this, '__last', N.mediaMatches(media));
  put(this, '__onchange', null);
  this.media = media;
});
// Only the lists someone listens to are looked at again.
var mediaLists = [];
function watch(list) { if (mediaLists.indexOf(list) < 0) mediaLists.push(list); }
accessors(MediaQueryList.prototype, {
  matches: [function () { return N.mediaMatches(this.media); }],
  onchange: [function () { return this.__onchange; }, function (fn) { this.__onchange = fn; watch(this); }]
});
methods(MediaQueryList.prototype, {
  addEventListener: function (type, listener, options) {
    EventTarget.prototype.addEventListener.call(this, type, listener, options);
    watch(this);
  },
  addListener: function (listener) { this.addEventListener('change', listener); },
  removeListener: function (listener) { this.removeEventListener('change', listener); }
});
global.addEventListener('resize', function () {
  mediaLists.forEach(function (list) {
    var now = list.matches;
    if (now === list.__last) return;
    list.__last = now;
    var event = new Event('change');
    event.matches = now;
    event.media = list.media;
    event.isTrusted = true;
    if (typeof list.onchange === 'function') list.onchange.call(list, event);
    dispatch(list, event);
  });
});

var console = {};
['log', 'info', 'warn', 'error', 'debug', 'trace', 'dir'].forEach(function (level) {
  console[level] = function () { N.log('console.' + level + ': ' + Array.prototype.map.call(arguments, String).join(' ')); };
});
console.assert = function (condition) { if (!condition) console.error.apply(console, ['Assertion failed'].concat(Array.prototype.slice.call(arguments, 1))); };
put(global, 'console', console);

// location: reading the document's address; every change is a navigation through the host.
function navigate(url, replace) {
  url = String(url);
  if (/^\s*javascript:/i.test(url)) { runJavaScriptUrl(url); return; }
  var absolute = N.resolve(url, documentBase());
  if (absolute === null) fail('SyntaxError', 'not an address: ' + url);
  N.navigate(absolute, replace);
}

var location = {};
var locationAccessors = {href: [function () { return currentUrl; }, function (value) { navigate(value, false); }]};
urlPartNames.forEach(function (part) {
  locationAccessors[part] = [function () { return urlParts(currentUrl)[part]; },
    function (value) { if (part !== 'origin') navigate(withPart(currentUrl, part, value), false); }];
});
accessors(location, locationAccessors);
methods(location, {
  assign: function (url) { navigate(url, false); },
  replace: function (url) { navigate(url, true); },
  reload: function () { N.reload(); },
  toString: function () { return currentUrl; }
});

var historyState = null;

function sameDocumentUrl(url) {
  if (url === undefined || url === null) return currentUrl;
  var absolute = N.resolve(String(url), documentBase());
  if (absolute === null || urlParts(absolute).origin !== urlParts(currentUrl).origin)
    fail('SecurityError', 'a history entry must stay on the document\'s origin');
  return absolute;
}

var history = {};
methods(history, {
  back: function () { N.goHistory(-1); },
  forward: function () { N.goHistory(1); },
  go: function (delta) { delta = +delta || 0; if (delta === 0) N.reload(); else N.goHistory(delta); },
  pushState: function (state, title, url) { currentUrl = sameDocumentUrl(url); historyState = state; },
  replaceState: function (state, title, url) { currentUrl = sameDocumentUrl(url); historyState = state; }
});
accessors(history, {length: [function () { return N.historyLength(); }], state: [function () { return historyState; }],
  scrollRestoration: [function () { return 'auto'; }]});
put(global, 'history', history);

var userAgent = N.setting('userAgent');
var navigator = {};
accessors(navigator, {
  userAgent: [function () { return userAgent; }],
  appVersion: [function () { return userAgent.replace(/^Mozilla\//, ''); }],
  appName: [function () { return 'Netscape'; }],
  appCodeName: [function () { return 'Mozilla'; }],
  product: [function () { return 'Gecko'; }],
  platform: [function () { return 'Win32'; }],
  language: [function () { return N.setting('language'); }],
  languages: [function () { return [N.setting('language')]; }],
  cookieEnabled: [function () { return true; }],
  onLine: [function () { return true; }],
  vendor: [function () { return ''; }],
  javaEnabled: [function () { return function () { return false; }; }]
});
put(global, 'navigator', navigator);

// Storage: the runtime's, in memory, shared by the documents of one origin, empty at every start.
function Storage(area) { put(this, '__area', area); }

function storageNames(area) { return N.storageItems(area).filter(function (x, i) { return i % 2 === 0; }); }

methods(Storage.prototype, {
  getItem: function (key) {
    var items = N.storageItems(this.__area);
    for (var i = 0; i < items.length; i += 2) if (items[i] === String(key)) return items[i + 1];
    return null;
  },
  setItem: function (key, value) {
    if (!N.storageSet(this.__area, String(key), String(value))) fail('QuotaExceededError', 'the storage is full');
  },
  removeItem: function (key) { N.storageRemove(this.__area, String(key)); },
  clear: function () { N.storageClear(this.__area); },
  key: function (index) { var name = storageNames(this.__area)[index]; return name === undefined ? null : name; }
});
Object.defineProperty(Storage.prototype, 'length', {get: function () { return storageNames(this.__area).length; }});
put(global, 'Storage', Storage);
put(global, 'localStorage', new Storage('local'));
put(global, 'sessionStorage', new Storage('session'));

// Requests to the host's fetch, each answered once by the context through fetchDone.
var requests = {}, nextRequest = 0;

// done(status, statusText, [name, value, ...], body as an ArrayBuffer, the address the answer
// came from); with sameOriginRedirects a redirect to another origin fails.
function fetchFromHost(method, url, headers, body, synchronous, done, sameOriginRedirects) {
  var id = ++nextRequest;
  requests[id] = function (status, answerUrl, statusText, answer, text) {
    done(status, statusText, answer, text, answerUrl || url);
  };
  N.fetch(id, method, url, headers, body, synchronous, !!sameOriginRedirects);
}

// XMLHttpRequest over the host's fetch, with the same-origin rule on the answer.
var xhrEvents = ['loadstart', 'progress', 'abort', 'error', 'load', 'timeout', 'loadend'];
var ProgressEvent = makeInterface('ProgressEvent', Event, function ProgressEvent(type, init) {
  Event.call(this, type, init);
  copyInit(this, init, {lengthComputable: false, loaded: 0, total: 0});
});
var XMLHttpRequestEventTarget = makeInterface('XMLHttpRequestEventTarget', EventTarget);
defineHandlers(XMLHttpRequestEventTarget.prototype, xhrEvents);
var XMLHttpRequestUpload = makeInterface('XMLHttpRequestUpload', XMLHttpRequestEventTarget);

var XMLHttpRequest = makeInterface('XMLHttpRequest', XMLHttpRequestEventTarget, function XMLHttpRequest() {
  this.readyState = 0;
  this.status = 0;
  this.statusText = '';
  this.responseURL = '';
  this.withCredentials = false;
  put(this, 'upload', Object.create(XMLHttpRequestUpload.prototype));
  put(this, '__timeout', 0);
  put(this, '__responseType', '');
  put(this, '__headers', []);
  put(this, '__response', []);
  put(this, '__override', null);
  answerBody(this, null);
  // Each open and abort starts anew: an answer to an older request is dropped.
  put(this, '__generation', 0);
  put(this, '__sent', false);
});
['UNSENT', 'OPENED', 'HEADERS_RECEIVED', 'LOADING', 'DONE'].forEach(function (name, value) {
  XMLHttpRequest[name] = value;
  XMLHttpRequest.prototype[name] = value;
});
defineHandlers(XMLHttpRequest.prototype, ['readystatechange']);

// A progress event (loaded of total; a total of 0 is an unknown length), or readystatechange.
function xhrEvent(target, type, loaded, total) {
  var event = type === 'readystatechange' ? new Event(type) :
    new ProgressEvent(type, {loaded: loaded || 0, total: total || 0, lengthComputable: !!total});
  event.isTrusted = true;
  dispatch(target, event);
}

function readyState(request, state) {
  request.readyState = state;
  xhrEvent(request, 'readystatechange');
}

// Methods as browsers take them: these upper-cased, any other as written; these never sent.
var normalMethods = {DELETE: 1, GET: 1, HEAD: 1, OPTIONS: 1, POST: 1, PUT: 1};
var forbiddenMethods = {CONNECT: 1, TRACE: 1, TRACK: 1};
var httpToken = /^[!#$%&'*+\-.\^_`|~0-9A-Za-z]+$/;

// Headers that are the browser's to send: a script's are dropped without a word, as browsers do.
var forbiddenHeaders = {'accept-charset': 1, 'accept-encoding': 1, 'access-control-request-headers': 1,
  'access-control-request-method': 1, connection: 1, 'content-length': 1, cookie: 1, cookie2: 1, date: 1,
  dnt: 1, expect: 1, host: 1, 'keep-alive': 1, origin: 1, referer: 1, 'set-cookie': 1, te: 1, trailer: 1,
  'transfer-encoding': 1, upgrade: 1, via: 1};

function forbiddenHeader(name, value) {
  name = lower(name);
  if (forbiddenHeaders[name] || /^(proxy-|sec-)/.test(name)) return true;
  // Nor may a header turn the request into a forbidden method.
  if (name === 'x-http-method' || name === 'x-http-method-override' || name === 'x-method-override')
    return value.split(',').some(function (method) { return forbiddenMethods[method.trim().toUpperCase()]; });
  return false;
}

// The value of a header in a [name, value, ...] list (names without case), or null.
function headerIn(headers, name) {
  var found = null;
  for (var i = 0; i < headers.length; i += 2)
    if (lower(headers[i]) === lower(name)) found = found === null ? headers[i + 1] : found + ', ' + headers[i + 1];
  return found;
}

function allowedOrigin(url, headers) {
  var own = urlParts(currentUrl).origin, theirs = urlParts(url).origin;
  if (theirs === own && own !== 'null') return true;
  var allowed = headerIn(headers, 'access-control-allow-origin');
  return allowed === '*' || allowed === own;
}

// The answer, once: a failure (status 0, another origin that does not agree) is a network
// error, which a synchronous send throws after this. An asynchronous one is told through every
// state, with the length as it came.
function settle(request, generation, status, url, statusText, headers, body) {
  if (request.__generation !== generation) return;
  var ok = status !== 0 && allowedOrigin(url, headers);
  if (!ok && status !== 0) N.log('script: XMLHttpRequest to ' + request.__url + ' refused by the same-origin rule');
  if (!ok) return requestError(request, 'error');
  finish(request);
  put(request, '__failed', false);
  request.status = status;
  request.statusText = statusText;
  request.responseURL = url;
  put(request, '__response', headers);
  put(request, '__crossOrigin', originOf(url) !== originOf(currentUrl));
  var length = +(headerIn(headers, 'content-length') || 0), size = body.byteLength;
  if (!request.__async) {
    answerBody(request, body);
    readyState(request, 4);
  } else {
    uploadDone(request, 'load');
    readyState(request, 2);
    answerBody(request, body);
    readyState(request, 3);
    xhrEvent(request, 'progress', size, length);
    readyState(request, 4);
  }
  xhrEvent(request, 'load', size, length);
  xhrEvent(request, 'loadend', size, length);
}

// The answer's bytes (null: none yet), and what was made of them, made again from new bytes.
function answerBody(request, bytes) {
  put(request, '__bytes', bytes);
  ['__text', '__json', '__blob', '__document'].forEach(function (name) { put(request, name, undefined); });
}

// The request is over: its time limit too.
function finish(request) {
  put(request, '__sent', false);
  if (request.__timer) clearTimer(request.__timer);
  put(request, '__timer', 0);
}

// The body went out (or failed): the upload object hears of it when it has listeners.
function uploadDone(request, type) {
  if (!request.__uploading) return;
  put(request, '__uploading', false);
  if (type === 'load') xhrEvent(request.upload, 'progress');
  xhrEvent(request.upload, type);
  xhrEvent(request.upload, 'loadend');
}

// The standard's request error steps: error, abort or timeout.
function requestError(request, type) {
  finish(request);
  put(request, '__failed', true);
  request.readyState = 4;
  request.status = 0;
  request.statusText = '';
  put(request, '__response', []);
  answerBody(request, null);
  if (!request.__async) return;
  xhrEvent(request, 'readystatechange');
  uploadDone(request, type);
  xhrEvent(request, type);
  xhrEvent(request, 'loadend');
}

// Arms the request's time limit, counted from its send.
function armTimeout(request) {
  if (request.__timer) clearTimer(request.__timer);
  put(request, '__timer', 0);
  if (!request.__sent || !request.__async || !request.__timeout) return;
  var generation = request.__generation;
  put(request, '__timer', addTimer(function () {
    if (request.__generation !== generation || !request.__sent) return;
    put(request, '__generation', generation + 1);
    requestError(request, 'timeout');
  }, Math.max(0, request.__sentAt + request.__timeout - Date.now()), [], false));
}

// Response headers as scripts may read them: never cookies, and of another origin's answer
// only the plain ones and those it exposes.
var plainResponseHeaders = {'cache-control': 1, 'content-language': 1, 'content-length': 1, 'content-type': 1,
  expires: 1, 'last-modified': 1, pragma: 1};

function readableHeaders(request) {
  var exposed = (headerIn(request.__response, 'access-control-expose-headers') || '').split(',').map(function (name) {
    return lower(name.trim());
  });
  var all = request.__response, readable = [];
  for (var i = 0; i < all.length; i += 2) {
    var name = lower(all[i]);
    if (name === 'set-cookie' || name === 'set-cookie2') continue;
    if (request.__crossOrigin && !plainResponseHeaders[name] && exposed.indexOf(name) < 0 && exposed.indexOf('*') < 0) continue;
    readable.push(all[i], all[i + 1]);
  }
  return readable;
}

// What another origin need not agree to first: the standard's simple methods and headers.
var simpleHeaders = {accept: 1, 'accept-language': 1, 'content-language': 1, 'content-type': 1};

function simpleHeader(name, value) {
  name = lower(name);
  return !!simpleHeaders[name] && (name !== 'content-type' ||
    /^\s*(application\/x-www-form-urlencoded|multipart\/form-data|text\/plain)\s*(;|$)/i.test(value));
}

function simpleMethod(method) { return method === 'GET' || method === 'HEAD' || method === 'POST'; }

// The header names another origin must agree to, lower-case and sorted.
function unsafeHeaderNames(headers) {
  var names = [];
  for (var i = 0; i < headers.length; i += 2)
    if (!simpleHeader(headers[i], headers[i + 1])) names.push(lower(headers[i]));
  return names.sort();
}

// Whether a comma-separated list header of the answer names every wanted entry (or "*").
function listsAll(headers, name, wanted) {
  var list = (headerIn(headers, name) || '').split(',').map(function (entry) { return lower(entry.trim()); });
  return list.indexOf('*') >= 0 || wanted.every(function (entry) { return list.indexOf(lower(entry)) >= 0; });
}

// Asks another origin with OPTIONS whether it takes this request; then(true) when it does. The
// answer must come from the address itself (no redirect), allow this origin, the method and
// each header.
function preflight(request, headers, then) {
  var names = unsafeHeaderNames(headers);
  var ask = ['Origin', originOf(currentUrl), 'Access-Control-Request-Method', request.__method];
  if (names.length) ask.push('Access-Control-Request-Headers', names.join(','));
  fetchFromHost('OPTIONS', request.__url, ask, null, !request.__async, function (status, statusText, answer, text, url) {
    then(status >= 200 && status < 300 && url === request.__url && allowedOrigin(url, answer) &&
         (simpleMethod(request.__method) || listsAll(answer, 'access-control-allow-methods', [request.__method])) &&
         listsAll(answer, 'access-control-allow-headers', names));
  }, true);
}

function safeJson(text) { try { return JSON.parse(text); } catch (error) { return null; } }

// A MIME type as the standard parses one: its essence (type/subtype in lower case) and its
// charset parameter (null when none); null when the text is no MIME type.
var mimeToken = "[!#$%&'*+\\-.^_`|~0-9A-Za-z]+";
var mimePattern = new RegExp('^[\\t\\n\\r ]*(' + mimeToken + '/' + mimeToken + ')[\\t\\n\\r ]*(;.*)?$');
function parseMime(text) {
  var match = mimePattern.exec(String(text));
  if (!match) return null;
  var charset = /;[\t\n\r ]*charset=("[^"]*"?|[^;]*)/i.exec(match[2] || '');
  charset = charset ? charset[1].replace(/^"|"$/g, '').replace(/[\t\n\r ]+$/, '') : '';
  return {essence: lower(match[1]), charset: charset || null};
}

function xmlMime(essence) { return essence === 'text/xml' || essence === 'application/xml' || /\+xml$/.test(essence); }

// The answer's text by its Content-Type charset, else UTF-8.
function answerText(headers, bytes) {
  var type = parseMime(headerIn(headers, 'content-type') || '');
  return N.decode(bytes, type && type.charset, '');
}

// The type the answer is read as: the page's override, else the answer's own (text/xml when it
// names none).
function finalMime(request) {
  return request.__override || parseMime(headerIn(request.__response, 'content-type') || '') ||
    {essence: 'text/xml', charset: null};
}

// The charset the answer is decoded by: the override's, else the answer's; null for none.
function finalCharset(request) {
  var own = parseMime(headerIn(request.__response, 'content-type') || '');
  return (request.__override && request.__override.charset) || (own && own.charset);
}

function responseText(request) {
  if (request.__text === undefined) {
    var xml = request.__responseType === '' && xmlMime(finalMime(request).essence);
    put(request, '__text', request.__bytes ? N.decode(request.__bytes, finalCharset(request), xml ? 'xml' : '') : '');
  }
  return request.__text;
}

// The answer as a document: HTML for text/html (asked for with responseType 'document'), and
// XML types too, which are parsed as HTML: there is no XML parser here, and the XHTML that help
// sites send reads the same. Scripts in it never run.
function responseDocument(request) {
  if (request.__document !== undefined) return request.__document;
  var essence = finalMime(request).essence, html = essence === 'text/html';
  var document = null;
  if ((html && request.__responseType === 'document') || xmlMime(essence))
    document = N.parseDocument(N.decode(request.__bytes, finalCharset(request), html ? 'html' : 'xml'));
  put(request, '__document', document);
  return document;
}

// What a body sent makes: the bytes or text that go, and the Content-Type they go with unless
// the page set one. Text always goes as UTF-8.
function requestBody(body) {
  if (body instanceof Blob) return {data: body.__bytes, type: body.type || null};
  if (body instanceof FormData) {
    var parts = N.multipart(body.__entries);
    return {data: parts[0], type: parts[1]};
  }
  if (body instanceof ArrayBuffer || ArrayBuffer.isView(body)) return {data: body, type: null};
  if (N.isNode(body) && N.nodeType(body) === 9) return {data: N.serialize(body, false), type: 'text/html;charset=UTF-8', text: true};
  return {data: String(body), type: 'text/plain;charset=UTF-8', text: true};
}

methods(XMLHttpRequest.prototype, {
  open: function (method, url, async) {
    method = String(method);
    if (!httpToken.test(method)) fail('SyntaxError', 'not a method: ' + method);
    if (forbiddenMethods[method.toUpperCase()]) fail('SecurityError', 'a method that is never sent: ' + method);
    var absolute = N.resolve(String(url), documentBase());
    if (absolute === null) fail('SyntaxError', 'not an address: ' + url);
    async = async === undefined ? true : !!async;
    // A synchronous request would hold the page for as long as it took: no time limit or type for it.
    if (!async && (this.__timeout || this.__responseType))
      fail('InvalidAccessError', 'a synchronous request takes no timeout or responseType');
    if (this.__sent) finish(this);
    put(this, '__generation', this.__generation + 1);
    put(this, '__method', normalMethods[method.toUpperCase()] ? method.toUpperCase() : method);
    put(this, '__url', absolute);
    put(this, '__async', async);
    put(this, '__headers', []);
    put(this, '__response', []);
    answerBody(this, null);
    this.status = 0;
    this.statusText = '';
    this.responseURL = '';
    readyState(this, 1);
  },
  setRequestHeader: function (name, value) {
    if (this.readyState !== 1 || this.__sent) fail('InvalidStateError', 'the request is not open');
    name = String(name);
    value = String(value).replace(/^[ \t\r\n]+|[ \t\r\n]+$/g, '');
    if (!httpToken.test(name) || /[\0\r\n]/.test(value)) fail('SyntaxError', 'not a header: ' + name);
    if (forbiddenHeader(name, value)) return;
    for (var i = 0; i < this.__headers.length; i += 2)
      if (lower(this.__headers[i]) === lower(name)) {
        this.__headers[i + 1] += ', ' + value;
        return;
      }
    this.__headers.push(name, value);
  },
  send: function (body) {
    if (this.readyState !== 1 || this.__sent) fail('InvalidStateError', 'the request is not open');
    var request = this, generation = this.__generation, method = this.__method, url = this.__url;
    var headers = this.__headers.slice();
    if (method === 'GET' || method === 'HEAD' || body === undefined || body === null) {
      body = null;
    } else {
      var made = requestBody(body), type = headerIn(headers, 'content-type');
      body = made.data;
      if (type === null && made.type) headers.push('Content-Type', made.type);
      // The page's own type keeps its form, but text names the charset it really goes in.
      if (type !== null && made.text) {
        for (var i = 0; i < headers.length; i += 2)
          if (lower(headers[i]) === 'content-type')
            headers[i + 1] = headers[i + 1].replace(/(;[\t\n\r ]*charset=)("[^"]*"|[^;]*)/i, function (all, name, value) {
              return lower(value.replace(/"/g, '')) === 'utf-8' ? all : name + 'UTF-8';
            });
      }
    }
    var crossOrigin = originOf(url) !== originOf(currentUrl);
    var sent = headers.slice();
    if (crossOrigin || !(method === 'GET' || method === 'HEAD')) sent.push('Origin', originOf(currentUrl));
    put(this, '__sent', true);
    put(this, '__sentAt', Date.now());
    put(this, '__failed', !this.__async);  // a synchronous request fails unless an answer came in time
    var upload = this.upload;
    put(this, '__uploading', this.__async && body !== null && (listenersOf(upload).length > 0 ||
      xhrEvents.some(function (type) { return getHandler(upload, type) !== null; })));
    if (this.__async) {
      xhrEvent(this, 'loadstart');
      if (this.__uploading) xhrEvent(this.upload, 'loadstart');
      armTimeout(this);
    }
    // What another origin must agree to first: asked here, and never reached through a redirect.
    var needsAgreement = !simpleMethod(method) || unsafeHeaderNames(headers).length > 0;
    function go() {
      fetchFromHost(method, url, sent, body, !request.__async, function (status, statusText, answer, text, answerUrl) {
        settle(request, generation, status, answerUrl, statusText, answer, text);
      }, needsAgreement);
    }
    if (crossOrigin && needsAgreement) {
      preflight(this, headers, function (agreed) {
        if (request.__generation !== generation) return;
        if (agreed) return go();
        N.log('script: XMLHttpRequest to ' + url + ' not sent: the other origin did not agree to it');
        settle(request, generation, 0, url, '', [], '');
      });
    } else {
      go();
    }
    if (!this.__async && this.__failed) fail('NetworkError', 'the request to ' + url + ' failed');
  },
  // Under way, it ends as an abort (DONE, then UNSENT with no event); done, it goes back to UNSENT.
  abort: function () {
    put(this, '__generation', this.__generation + 1);
    if (this.__sent) requestError(this, 'abort');
    if (this.readyState === 4) {
      this.readyState = 0;
      this.status = 0;
      this.statusText = '';
      put(this, '__response', []);
      answerBody(this, null);
    }
  },
  getResponseHeader: function (name) { return headerIn(readableHeaders(this), name); },
  // Names in lower case and in order, one line a name with its values joined.
  getAllResponseHeaders: function () {
    var readable = readableHeaders(this), names = [];
    for (var i = 0; i < readable.length; i += 2) if (names.indexOf(lower(readable[i])) < 0) names.push(lower(readable[i]));
    return names.sort().map(function (name) { return name + ': ' + headerIn(readable, name) + '\r\n'; }).join('');
  },
  // The type and charset the answer is read as, whatever it says; one that is no MIME type
  // reads as bytes (application/octet-stream). Refused once the answer is coming.
  overrideMimeType: function (mime) {
    if (this.readyState === 3 || this.readyState === 4) fail('InvalidStateError', 'the answer is already in');
    put(this, '__override', parseMime(mime) || {essence: 'application/octet-stream', charset: null});
  }
});

accessors(XMLHttpRequest.prototype, {
  timeout: [function () { return this.__timeout; }, function (value) {
    if (this.readyState === 1 && !this.__async) fail('InvalidAccessError', 'a synchronous request takes no timeout');
    put(this, '__timeout', Math.max(0, Math.floor(+value) || 0));
    armTimeout(this);
  }],
  // A value the standard does not know is ignored.
  responseType: [function () { return this.__responseType; }, function (value) {
    if (this.readyState === 3 || this.readyState === 4) fail('InvalidStateError', 'the answer is already coming');
    if (this.readyState === 1 && !this.__async) fail('InvalidAccessError', 'a synchronous request takes no responseType');
    value = String(value);
    if (responseTypes.indexOf(value) >= 0) put(this, '__responseType', value);
    else N.log('script: XMLHttpRequest: ' + value + ' is not a response type');
  }],
  responseText: [function () {
    if (this.__responseType !== '' && this.__responseType !== 'text') fail('InvalidStateError', 'the response is not text');
    return this.readyState === 3 || this.readyState === 4 ? responseText(this) : '';
  }],
  responseXML: [function () {
    if (this.__responseType !== '' && this.__responseType !== 'document') fail('InvalidStateError', 'the response is not a document');
    return this.readyState === 4 && !this.__failed ? responseDocument(this) : null;
  }],
  // Text while it comes; the other types once it is all in, each made once.
  response: [function () {
    var type = this.__responseType;
    if (type === '' || type === 'text') return this.readyState === 3 || this.readyState === 4 ? responseText(this) : '';
    if (this.readyState !== 4 || this.__failed) return null;
    if (type === 'arraybuffer') return this.__bytes;
    if (type === 'document') return responseDocument(this);
    if (type === 'blob') {
      if (this.__blob === undefined) put(this, '__blob', new Blob([this.__bytes], {type: finalMime(this).essence}));
      return this.__blob;
    }
    if (this.__json === undefined) put(this, '__json', safeJson(N.decode(this.__bytes, 'utf-8', '')));
    return this.__json;
  }]
});
var responseTypes = ['', 'text', 'json', 'arraybuffer', 'blob', 'document'];

// Blobs: bytes with a type, read through FileReader (the engine has no promises, so neither
// text() nor arrayBuffer()); FormData: the entries a multipart/form-data body is made of.
function blobType(type) { type = type === undefined ? '' : String(type); return /^[\x20-\x7e]*$/.test(type) ? lower(type) : ''; }

function makeBlob(bytes, type) {
  var blob = Object.create(Blob.prototype);
  put(blob, '__bytes', bytes);
  put(blob, '__type', blobType(type));
  return blob;
}

var Blob = makeInterface('Blob', null, function Blob(parts, options) {
  var chunks = [], size = 0;
  parts = parts === undefined ? [] : parts;
  if (typeof parts !== 'object' || parts === null) throw new TypeError('Blob: the parts are not a sequence');
  for (var i = 0; i < parts.length; i++) {
    var part = parts[i], chunk;
    if (part instanceof Blob) chunk = new Uint8Array(part.__bytes);
    else if (part instanceof ArrayBuffer) chunk = new Uint8Array(part);
    else if (ArrayBuffer.isView(part)) chunk = new Uint8Array(part.buffer, part.byteOffset, part.byteLength);
    else chunk = new TextEncoder().encode(String(part));
    chunks.push(chunk);
    size += chunk.length;
  }
  var joined = new Uint8Array(size), at = 0;
  chunks.forEach(function (chunk) { joined.set(chunk, at); at += chunk.length; });
  put(this, '__bytes', joined.buffer);
  put(this, '__type', blobType(options && options.type));
});
accessors(Blob.prototype, {
  size: [function () { return this.__bytes.byteLength; }],
  type: [function () { return this.__type; }]
});
methods(Blob.prototype, {
  // start and end count from the end when negative.
  slice: function (start, end, type) {
    var size = this.__bytes.byteLength;
    function at(value, otherwise) {
      value = value === undefined ? otherwise : Math.floor(+value) || 0;
      return value < 0 ? Math.max(size + value, 0) : Math.min(value, size);
    }
    var from = at(start, 0), to = Math.max(at(end, size), from);
    return makeBlob(this.__bytes.slice(from, to), type);
  }
});

var FileReader = makeInterface('FileReader', EventTarget, function FileReader() {
  this.readyState = 0;
  this.result = null;
  this.error = null;
  put(this, '__generation', 0);
});
['EMPTY', 'LOADING', 'DONE'].forEach(function (name, value) {
  FileReader[name] = value;
  FileReader.prototype[name] = value;
});
defineHandlers(FileReader.prototype, ['loadstart', 'progress', 'load', 'abort', 'error', 'loadend']);

// A read as browsers make one: loadstart, progress, then the result with load and loadend, on a
// later turn; make turns the bytes into the result.
function readBlob(reader, blob, make) {
  if (reader.readyState === 1) fail('InvalidStateError', 'the reader is reading');
  if (!(blob instanceof Blob)) throw new TypeError('FileReader: not a Blob');
  var generation = ++reader.__generation, size = blob.size;
  reader.readyState = 1;
  reader.result = null;
  addTimer(function () {
    if (reader.__generation !== generation) return;
    xhrEvent(reader, 'loadstart', 0, size);
    xhrEvent(reader, 'progress', size, size);
    if (reader.__generation !== generation) return;
    reader.readyState = 2;
    reader.result = make(blob.__bytes, blob);
    xhrEvent(reader, 'load', size, size);
    if (reader.readyState !== 1) xhrEvent(reader, 'loadend', size, size);
  }, 0, [], false);
}

// Taken while the page cannot have changed it yet.
var base64 = Duktape.enc.bind(null, 'base64');

// Each byte one character, as binary strings are.
function binaryString(bytes) {
  var view = new Uint8Array(bytes), text = '';
  for (var i = 0; i < view.length; i += 8192) text += String.fromCharCode.apply(null, view.subarray(i, i + 8192));
  return text;
}

methods(FileReader.prototype, {
  readAsArrayBuffer: function (blob) { readBlob(this, blob, function (bytes) { return bytes.slice(0); }); },
  readAsBinaryString: function (blob) { readBlob(this, blob, binaryString); },
  // By the encoding asked for, else UTF-8 (the blob's type is not asked, as in the reference
  // browser); a byte order mark first.
  readAsText: function (blob, label) {
    readBlob(this, blob, function (bytes) { return N.decode(bytes, label === undefined ? null : String(label), ''); });
  },
  readAsDataURL: function (blob) {
    readBlob(this, blob, function (bytes, blob) {
      return 'data:' + (blob.type || 'application/octet-stream') + ';base64,' + base64(new Uint8Array(bytes));
    });
  },
  abort: function () {
    if (this.readyState !== 1) return;
    this.__generation++;
    this.readyState = 2;
    this.result = null;
    xhrEvent(this, 'abort');
    xhrEvent(this, 'loadend');
  }
});

var FormData = makeInterface('FormData', null, function FormData(form) {
  if (form !== undefined && !(N.isNode(form) && N.nodeType(form) === 1)) throw new TypeError('FormData: not a form');
  put(this, '__entries', form === undefined ? [] : N.formEntries(form));
});
methods(FormData.prototype, {
  append: function (name, value) { this.__entries.push(String(name), String(value)); },
  'delete': function (name) {
    for (var i = this.__entries.length - 2; i >= 0; i -= 2) if (this.__entries[i] === String(name)) this.__entries.splice(i, 2);
  },
  getAll: function (name) {
    var all = [];
    for (var i = 0; i < this.__entries.length; i += 2) if (this.__entries[i] === String(name)) all.push(this.__entries[i + 1]);
    return all;
  },
  get: function (name) { var all = this.getAll(name); return all.length ? all[0] : null; },
  has: function (name) { return this.getAll(name).length > 0; },
  // The first entry of the name takes the value, the others go.
  set: function (name, value) {
    name = String(name);
    var first = -1;
    for (var i = this.__entries.length - 2; i >= 0; i -= 2)
      if (this.__entries[i] === name) {
        if (first >= 0) this.__entries.splice(first, 2);
        first = i;
      }
    if (first < 0) this.append(name, value);
    else this.__entries[first + 1] = String(value);
  },
  forEach: function (callback, self) {
    for (var i = 0; i < this.__entries.length; i += 2) callback.call(self, this.__entries[i + 1], this.__entries[i], this);
  }
});

// javascript: addresses: their code, unescaped, run as a script of the page.
function runJavaScriptUrl(url) {
  var code = String(url).replace(/^\s*javascript:/i, '');
  try {
    code = decodeURIComponent(code);
  } catch (error) {
    // A lone % is left as written, as browsers do.
  }
  N.evaluate(code, 'javascript:', null);
}

document = N.document();

// The entry points of the context.
return {
  documentParsed: function () {
    fire(document, 'readystatechange', false, false);
    fire(document, 'DOMContentLoaded', true, false);
  },
  // Whether a listener ran.
  documentLoaded: function () {
    var before = listened;
    defineFrames();
    fire(document, 'readystatechange', false, false);
    ['load', 'pageshow'].forEach(function (type) {
      var event = new Event(type);
      event.isTrusted = true;
      dispatch(global, event, document);
    });
    return listened !== before;
  },
  click: function (target) { activate(target); },
  // Blur and focusout where the focus left, then focus and focusin where it went, unless a
  // listener moved it on already.
  focusMoved: function (left, taken) {
    if (left) {
      fireFocus(left, 'blur', false, taken);
      fireFocus(left, 'focusout', true, taken);
    }
    if (taken && N.focused() === taken) fireFocus(taken, 'focus', false, left);
    if (taken && N.focused() === taken) fireFocus(taken, 'focusin', true, left);
  },
  key: function (type, init) {
    init.bubbles = init.cancelable = true;
    init.view = global;
    var focused = N.focused();
    var event = new KeyboardEvent(type, init);
    event.isTrusted = true;
    return dispatch(focused && N.contains(document, focused) ? focused : document.body || document, event);
  },
  mouse: function (target, type, x, y) { return fireMouse(target, type, x, y, null, true); },
  // The elements left get mouseout and then mouseleave from the innermost out, those entered
  // mouseover and then mouseenter from the outermost in; the moves over one are mousemove.
  pointerMoved: function (from, to, x, y) {
    if (from !== to) {
      if (from) {
        fireMouse(from, 'mouseout', x, y, to, true);
        for (var left = from; left && N.nodeType(left) === 1 && !(to && N.contains(left, to)); left = N.parent(left))
          fireMouse(left, 'mouseleave', x, y, to, false);
      }
      if (to) {
        fireMouse(to, 'mouseover', x, y, from, true);
        var entered = [];
        for (var at = to; at && N.nodeType(at) === 1 && !(from && N.contains(at, from)); at = N.parent(at)) entered.unshift(at);
        entered.forEach(function (element) { fireMouse(element, 'mouseenter', x, y, from, false); });
      }
    }
    if (to) fireMouse(to, 'mousemove', x, y, null, true);
  },
  dispatch: function (target, type, bubbles, cancelable) {
    return fire(target || global, type, bubbles, cancelable, type === 'click' ? MouseEvent : Event);
  },
  runJavaScriptUrl: runJavaScriptUrl,
  defineFrames: defineFrames,
  windowProxy: function (id) { return windowProxies[id] || (windowProxies[id] = windowProxy(id)); },
  runTimer: function (id) {
    var timer = timers[id];
    if (!timer) return;
    if (!timer.repeat) delete timers[id];
    version++;
    timer.callback.apply(global, timer.args);
  },
  runAnimationFrames: function (now) {
    var due = frames;
    frames = [];
    N.wantFrames(false);
    version++;
    due.forEach(function (frame) {
      try { frame.callback.call(global, now); } catch (error) { report(error); }
    });
  },
  fragmentNavigated: function (url) {
    var old = currentUrl;
    currentUrl = url;
    var event = new HashChangeEvent('hashchange', {oldURL: old, newURL: url});
    event.isTrusted = true;
    dispatch(global, event);
  },
  receiveMessage: function (text, origin, source) {
    var event = new MessageEvent('message', {data: JSON.parse(text), origin: origin, source: windowById(source)});
    event.isTrusted = true;
    dispatch(global, event);
  },
  fetchDone: function (id, status, url, statusText, headers, body) {
    var done = requests[id];
    delete requests[id];
    if (done) done(status, url, statusText, headers, body);
  }
};
}
