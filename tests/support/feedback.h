// Captures what a drawing sends to OpenGL with feedback mode (GL_3D_COLOR):
// every point, line and polygon after transformation, clipping and culling,
// with its window coordinates and its final colour (lit, or the current
// colour with lighting off).
#pragma once

#include <GL/gl.h>

#include <array>
#include <functional>
#include <vector>

struct FeedbackVertex {
  float x, y, z;  // window coordinates; z is the depth in [0, 1]
  std::array<float, 4> colour;
};

struct FeedbackPrimitive {
  enum Kind { Point, Line, Polygon } kind;
  std::vector<FeedbackVertex> vertices;
};

inline std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw) {
  std::vector<GLfloat> buffer(1 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint used = glRenderMode(GL_RENDER);
  std::vector<FeedbackPrimitive> out;
  if (used < 0) {
    return out;  // overflow: the caller's size checks fail
  }
  auto vertexAt = [&](GLint& i) {
    FeedbackVertex v{buffer[i],
                     buffer[i + 1],
                     buffer[i + 2],
                     {buffer[i + 3], buffer[i + 4], buffer[i + 5], buffer[i + 6]}};
    i += 7;
    return v;
  };
  for (GLint i = 0; i < used;) {
    const GLint token = static_cast<GLint>(buffer[i++]);
    FeedbackPrimitive p{FeedbackPrimitive::Point, {}};
    switch (token) {
      case GL_POINT_TOKEN:
        p.vertices.push_back(vertexAt(i));
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        p.kind = FeedbackPrimitive::Line;
        p.vertices.push_back(vertexAt(i));
        p.vertices.push_back(vertexAt(i));
        break;
      case GL_POLYGON_TOKEN: {
        p.kind = FeedbackPrimitive::Polygon;
        const GLint n = static_cast<GLint>(buffer[i++]);
        for (GLint k = 0; k < n; ++k) {
          p.vertices.push_back(vertexAt(i));
        }
        break;
      }
      case GL_PASS_THROUGH_TOKEN:
        ++i;
        continue;
      default:  // bitmap and pixel tokens: one vertex
        vertexAt(i);
        continue;
    }
    out.push_back(std::move(p));
  }
  return out;
}
