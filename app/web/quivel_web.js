// The page's side of quivel's web build, linked with --js-library: what the
// browser's SDL 1.2 and fixed-function GL emulation lack or get wrong, mended
// here so that the program sends the same calls as natively.
//
//  - the keyboard: keys reach SDL only while the picture has the focus,
//    never with Ctrl, Alt or Meta held (those are the browser's), never Tab
//    (Tab and Shift+Tab move the focus on, so that a keyboard user is never
//    held in the picture; the page's button hands control over), and each
//    press once: a browser repeats a held key's keydown, and every keydown
//    that reached the key table adds a push that only one keyup takes back.
//    A held key is released when the picture loses the focus;
//  - the keypad: with NumLock off a browser reports keypad keys as arrows,
//    Home, End and so on; they reach SDL as the keypad keys they are. The
//    keys laptops have stand in for it: the arrows for keypad 8 2 4 6, W
//    and S for keypad 5 and 0;
//  - F1: full screen is the page's, asked for at the key itself, where the
//    browser allows it, so a tap shorter than a frame still toggles it;
//  - the mouse: the motion the page hands over (a drag, or the pointer lock)
//    is what SDL_GetRelativeMouseState hands out;
//  - glMaterialfv takes GL_EMISSION;
//  - positional lights light from where they stand, not from a direction;
//  - exit() ends the program while its main loop runs;
//  - display lists compile without drawing;
//  - a batch of any size is drawn, in pieces the emulation's buffer holds.
//
// What the page calls, on the Module object: pressKey(keyCode, down) for its
// push buttons, releaseKeys() when quivel stops listening, addMotion(dx, dy) for a drag, setPictureSize(width, height)
// for the canvas's drawing size (a resize event, which the shell answers as
// natively), toggleFullScreen() (the page's, called at F1).
//
// The C stand-ins (gluLookAt, SDL_WaitEvent, SDL's error text, rand) are in
// web_gaps.cpp.

mergeInto(LibraryManager.library, {
  $quivelWeb__deps: ['$SDL', '$Browser', 'glBegin', 'glEnd', 'glNormal3fv', 'glVertex3f', 'glVertex3fv',
                     'glColor4f', 'glMaterialfv'],
  $quivelWeb__postset: 'quivelWeb.install();',
  $quivelWeb: {
    sdlKeyListeners: {},  // SDL's keyboard listener of each event type
    held: {},             // key code -> the keydown SDL was given, until its keyup
    compilingList: false, // between glNewList(GL_COMPILE) and glEndList
    motionX: 0,           // motion not yet handed out, pixels
    motionY: 0,

    // The emulation uploads each batch with bufferSubData into one of its
    // temporary vertex buffers, storage that the GPU may still be drawing
    // an earlier frame from: the browser's GPU process then waits for the
    // GPU (on the processor, with SwiftShader) before it takes the next
    // bytes, and the page's thread waits for the GPU process. Given with
    // bufferData, each batch gets fresh storage (the old goes once the GPU
    // is done with it): the same vertices, drawn the same, without the
    // wait. Uploads into a buffer of the program's own are left as they are.
    streamingContext: null,
    streamUploads: function(context) {
      quivelWeb.streamingContext = context;
      var subData = context.bufferSubData;
      context.bufferSubData = function(target, offset, data) {
        if (target !== context.ARRAY_BUFFER || context.currentArrayBufferBinding || arguments.length !== 3 ||
            !ArrayBuffer.isView(data)) {
          return subData.apply(context, arguments);
        }
        if (offset === 0) return context.bufferData(target, data, context.STREAM_DRAW);
        context.bufferData(target, offset + data.byteLength, context.STREAM_DRAW);
        return subData.call(context, target, offset, data);
      };
    },

    install: function() {
      var canvas = Module['canvas'];
      // SDL listens for keys on Module.keyboardListeningElement; it gets this
      // relay, which passes keys on as described above.
      Module['keyboardListeningElement'] = {
        addEventListener: function(type, listener) {
          quivelWeb.sdlKeyListeners[type] = listener;
        }
      };
      canvas.addEventListener('keydown', function(event) { quivelWeb.keyDown(event); });
      canvas.addEventListener('keyup', function(event) { quivelWeb.keyUp(event); });
      canvas.addEventListener('keypress', function(event) {
        var listener = quivelWeb.sdlKeyListeners['keypress'];
        if (listener && !quivelWeb.modified(event)) listener(event);
      });
      canvas.addEventListener('blur', function() { quivelWeb.releaseKeys(); });

      // SDL lets go of the keys it saw pressed when the window loses the
      // focus or the page is hidden; the relay does that itself, once, so
      // that no key is let go twice.
      var receiveEvent = SDL.receiveEvent;
      SDL.receiveEvent = function(event) {
        if (event.type !== 'blur' && event.type !== 'visibilitychange') return receiveEvent(event);
        quivelWeb.releaseKeys();
        var pressed = SDL.keyboardMap;
        SDL.keyboardMap = {};
        receiveEvent(event);
        SDL.keyboardMap = pressed;
      };

      Module['pressKey'] = function(keyCode, down) {
        var event = {type: down ? 'keydown' : 'keyup', keyCode: keyCode, charCode: 0, location: 0,
                     preventDefault: function() {}};
        if (down) quivelWeb.press(event); else quivelWeb.release(keyCode);
      };
      Module['releaseKeys'] = function() { quivelWeb.releaseKeys(); };
      Module['addMotion'] = function(dx, dy) {
        quivelWeb.motionX += dx;
        quivelWeb.motionY += dy;
      };
      Module['setPictureSize'] = function(width, height) {
        Browser.setCanvasSize(width, height);
      };

      // The emulation gathers a glBegin/glEnd batch in one buffer of
      // GL.MAX_TEMP_BUFFER_SIZE bytes and fails past its end (a large ball's
      // surface, springs or forces go out as one batch each). A batch of
      // points, lines or triangles that nears the end is drawn and the same
      // primitive begun again, at a primitive's last vertex: the same
      // vertices in the same order, so the same pixels.
      var beginBatch = _glBegin, endBatch = _glEnd;
      var cornersOf = {0: 1, 1: 2, 4: 3};  // GL_POINTS, GL_LINES, GL_TRIANGLES
      // Room for one more primitive past the check: three vertices with
      // position, normal, colour and texture coordinates.
      var batchRoom = 256;
      _glBegin = function(mode) {
        if (GLctx && GLctx !== quivelWeb.streamingContext) quivelWeb.streamUploads(GLctx);
        quivelWeb.batchMode = mode;
        quivelWeb.batchCorners = cornersOf[mode] || 0;
        quivelWeb.batchVertices = 0;
        beginBatch(mode);
      };
      var afterVertex = function() {
        if (quivelWeb.batchCorners && ++quivelWeb.batchVertices % quivelWeb.batchCorners === 0 &&
            GLImmediate.vertexCounter * 4 > GL.MAX_TEMP_BUFFER_SIZE - batchRoom) {
          endBatch();
          beginBatch(quivelWeb.batchMode);
          quivelWeb.batchVertices = 0;
        }
      };
      // glVertex3fv reaches the emulation's glVertex3f under another name, so
      // each is followed on its own.
      var vertex3f = _glVertex3f, vertex3fv = _glVertex3fv;
      _glVertex3f = function(x, y, z) {
        vertex3f(x, y, z);
        afterVertex();
      };
      _glVertex3fv = function(p) {
        vertex3fv(p);
        afterVertex();
      };

      // The emulation has no display lists. The calls that a list compiles
      // must not draw or change anything; nothing in quivel calls a list, so
      // nothing needs them kept. These are the calls a model's list holds.
      var unlessCompiling = function(call) {
        return function(a, b, c, d) {
          if (!quivelWeb.compilingList) return call(a, b, c, d);
        };
      };
      _glBegin = unlessCompiling(_glBegin);
      _glEnd = unlessCompiling(_glEnd);
      _glNormal3fv = unlessCompiling(_glNormal3fv);
      _glVertex3fv = unlessCompiling(_glVertex3fv);
      _glColor4f = unlessCompiling(_glColor4f);
      _glMaterialfv = unlessCompiling(_glMaterialfv);

      canvas.addEventListener('mousemove', function(event) {
        if (document.pointerLockElement !== canvas) return;
        quivelWeb.motionX += event.movementX;
        quivelWeb.motionY += event.movementY;
      });

      // The emulation builds its lit shaders from text; every lit shader
      // passes here on its way to WebGL.
      var getContext = canvas.getContext;
      canvas.getContext = function() {
        var context = getContext.apply(canvas, arguments);
        if (context && context.shaderSource && !context.quivelLights) {
          var shaderSource = context.shaderSource;
          context.shaderSource = function(shader, source) {
            shaderSource.call(context, shader, quivelWeb.positionalLights(source));
          };
          context.quivelLights = true;
        }
        return context;
      };
    },

    // The browser's keys: Ctrl+C, Alt+Tab, Meta+..., and Tab itself.
    modified: function(event) {
      return event.ctrlKey || event.altKey || event.metaKey || event.keyCode === 9 || event.key === 'Tab';
    },

    keyDown: function(event) {
      if (quivelWeb.modified(event)) return;
      var key = quivelWeb.keypadEvent(event);
      if (quivelWeb.held[key.keyCode]) {
        event.preventDefault();  // a repeat: quivel has the press already
        return;
      }
      if (key.keyCode === 112 && Module['toggleFullScreen']) Module['toggleFullScreen']();  // F1
      quivelWeb.press(key);
    },

    keyUp: function(event) {
      quivelWeb.release(quivelWeb.keypadEvent(event).keyCode);
    },

    press: function(key) {
      var listener = quivelWeb.sdlKeyListeners['keydown'];
      if (!listener || quivelWeb.held[key.keyCode]) return;
      quivelWeb.held[key.keyCode] = key;
      listener(key);
    },

    release: function(keyCode) {
      var listener = quivelWeb.sdlKeyListeners['keyup'];
      var down = quivelWeb.held[keyCode];
      if (!listener || !down) return;
      delete quivelWeb.held[keyCode];
      listener({type: 'keyup', keyCode: keyCode, code: down.code, key: down.key, location: down.location,
                charCode: 0, preventDefault: function() {}});
    },

    releaseKeys: function() {
      Object.keys(quivelWeb.held).forEach(function(code) { quivelWeb.release(Number(code)); });
    },

    // A keypad digit as SDL's table knows it (key code 96 + n), whatever
    // NumLock says, and the laptop keys that stand in for the keypad; any
    // other key as it came.
    laptopKeys: {ArrowUp: 8, ArrowDown: 2, ArrowLeft: 4, ArrowRight: 6, KeyW: 5, KeyS: 0},
    keypadEvent: function(event) {
      var code = event.code || '';
      var digit = /^Numpad([0-9])$/.exec(code);
      var n = digit ? Number(digit[1]) : quivelWeb.laptopKeys[code];
      if (n === undefined || event.keyCode === 96 + n) return event;
      return {
        type: event.type,
        keyCode: 96 + n,
        code: event.code,
        key: event.key,
        location: event.location,
        charCode: event.charCode,
        preventDefault: function() { event.preventDefault(); }
      };
    },

    // The emulation lights every vertex from normalize(position).xyz, as if
    // each light were directional. Fixed-function GL takes a light with
    // w = 1 as a point: the direction runs from the vertex to the light.
    positionalLights: function(source) {
      return source.replace(/normalize\(u_lightPosition(\d+)\)\.xyz/g, function(all, id) {
        var p = 'u_lightPosition' + id;
        return 'normalize(' + p + '.xyz - ecPosition.xyz * ' + p + '.w)';
      });
    },

    // Whole pixels of the motion so far; the fractions stay for next time.
    takeMotion: function() {
      var dx = Math.trunc(quivelWeb.motionX);
      var dy = Math.trunc(quivelWeb.motionY);
      quivelWeb.motionX -= dx;
      quivelWeb.motionY -= dy;
      return [dx, dy];
    }
  },

  // Display lists that record nothing: see install. GL_COMPILE_AND_EXECUTE
  // runs its calls as they come.
  glGenLists__deps: ['$quivelWeb'],
  glGenLists: function(range) {
    var first = quivelWeb.nextList || 1;
    quivelWeb.nextList = first + range;
    return first;
  },
  glNewList__deps: ['$quivelWeb'],
  glNewList: function(list, mode) {
    quivelWeb.compilingList = mode == 0x1300;  // GL_COMPILE
  },
  glEndList__deps: ['$quivelWeb'],
  glEndList: function() {
    quivelWeb.compilingList = false;
  },
  glDeleteLists: function(list, range) {},

  // The motion since the previous call, under the pointer lock; nothing moves
  // while the page has not taken the lock.
  SDL_GetRelativeMouseState__deps: ['$quivelWeb', '$SDL'],
  SDL_GetRelativeMouseState: function(x, y) {
    var motion = quivelWeb.takeMotion();
    if (x) HEAP32[x >> 2] = motion[0];
    if (y) HEAP32[y >> 2] = motion[1];
    return SDL.buttonState;
  },

  // F1's full screen is the page's, asked for at the key (quivelWeb.keyDown):
  // the program's toggle finds it done.
  SDL_WM_ToggleFullScreen: function(surface) {
    return 1;
  },

  // Each tick ends with one swap: the page hears of it through Module.onTick.
  SDL_GL_SwapBuffers__deps: ['$Browser'],
  SDL_GL_SwapBuffers: function() {
    if (Browser.doSwapBuffers) Browser.doSwapBuffers();
    if (Module['onTick']) Module['onTick']();
  },

  // The emulation's own version throws on GL_EMISSION, which its shaders
  // already read; the rest is as it has it (GL_FRONT or GL_FRONT_AND_BACK).
  glMaterialfv__deps: ['$GLEmulation'],
  glMaterialfv: function(face, pname, param) {
    if (face != 0x0404 && face != 0x0408) throw 'glMaterialfv: face ' + face;
    var target = {
      0x1200: GLEmulation.materialAmbient,
      0x1201: GLEmulation.materialDiffuse,
      0x1202: GLEmulation.materialSpecular,
      0x1600: GLEmulation.materialEmission,
      0x1601: GLEmulation.materialShininess
    }[pname];
    if (!target) throw 'glMaterialfv: parameter ' + pname;
    for (var i = 0; i < target.length; i++) target[i] = HEAPF32[(param >> 2) + i];
  },

  // A main loop keeps the runtime alive, and then exit() only throws: the
  // loop would go on after Escape. quivel's exit ends it as it ends the
  // process natively: the atexit handlers run and the page's onExit hears
  // the status.
  exit__deps: ['$Browser'],
  exit: function(status) {
    Browser.mainLoop.pause();
    noExitRuntime = false;
    runtimeKeepaliveCounter = 0;
    exit(status);
  }
});
