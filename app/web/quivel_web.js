// The page's side of quivel's web build, linked with --js-library: what the
// browser's SDL 1.2 and fixed-function GL emulation lack or get wrong, mended
// here so that the program sends the same calls as natively.
//
//  - the keypad: with NumLock off a browser reports keypad keys as arrows,
//    Home, End and so on; they reach SDL as the keypad keys they are;
//  - the mouse: a click on the canvas takes the pointer lock, and the motion
//    under the lock is what SDL_GetRelativeMouseState hands out;
//  - full screen: F1 shows the 800 x 600 canvas scaled to the screen, as a
//    native full-screen switch keeps the 800 x 600 mode;
//  - glMaterialfv takes GL_EMISSION;
//  - positional lights light from where they stand, not from a direction;
//  - exit() ends the program while its main loop runs;
//  - display lists compile without drawing.
//
// The C stand-ins (gluLookAt, SDL_WaitEvent, SDL's error text) are in
// web_gaps.cpp.

mergeInto(LibraryManager.library, {
  $quivelWeb__deps: ['$SDL', '$Browser', 'glBegin', 'glEnd', 'glNormal3fv', 'glVertex3fv', 'glColor4f',
                     'glMaterialfv'],
  $quivelWeb__postset: 'quivelWeb.install();',
  $quivelWeb: {
    sdlKeyListeners: {},  // SDL's keyboard listener of each event type
    compilingList: false, // between glNewList(GL_COMPILE) and glEndList
    motionX: 0,           // pointer-lock motion not yet handed out, pixels
    motionY: 0,

    install: function() {
      // SDL listens for keys on Module.keyboardListeningElement; it gets this
      // relay, which passes every key on after keypadEvent.
      Module['keyboardListeningElement'] = {
        addEventListener: function(type, listener) {
          quivelWeb.sdlKeyListeners[type] = listener;
        }
      };
      ['keydown', 'keyup', 'keypress'].forEach(function(type) {
        document.addEventListener(type, function(event) {
          var listener = quivelWeb.sdlKeyListeners[type];
          if (listener) listener(quivelWeb.keypadEvent(event));
        });
      });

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

      var canvas = Module['canvas'];
      canvas.addEventListener('click', function() {
        if (document.pointerLockElement !== canvas) canvas.requestPointerLock();
      });
      document.addEventListener('mousemove', function(event) {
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

      var preRun = Module['preRun'] || [];
      if (typeof preRun == 'function') preRun = [preRun];
      preRun.push(function() {
        // Browser sets this up after the libraries' set-up code has run.
        var requestFullscreen = Module['requestFullscreen'];
        // Neither the lock (a click on the canvas takes it: the browser
        // refuses one that no click asked for) nor a canvas of the screen's size.
        Module['requestFullscreen'] = function() {
          requestFullscreen(false, false);
        };
      });
      Module['preRun'] = preRun;
    },

    // A keypad digit as SDL's table knows it (key code 96 + n), whatever
    // NumLock says; any other key as it came.
    keypadEvent: function(event) {
      var digit = /^Numpad([0-9])$/.exec(event.code || '');
      if (!digit || event.keyCode === 96 + Number(digit[1])) return event;
      return {
        type: event.type,
        keyCode: 96 + Number(digit[1]),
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
