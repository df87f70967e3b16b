#pragma once

#include "framework/VarnObject.h"

#include <GL/glew.h>

#include <cstddef>
#include <initializer_list>
#include <memory>

// An attribute name bound to a location before the program is linked.
struct GLSLShaderAttribute {
    const char* name;
    GLuint location;
};

// One linked GLSL program from a vertex and a fragment shader. Compile and link results are not
// examined at creation; validate reports a program the driver rejects.
struct GLSLShader : VarnObject {
    GLuint program = 0;

    // Compiles both sources (which need not be zero-terminated), binds the attributes and links.
    GLSLShader(const char* vertexSource, size_t vertexSourceLength, const char* fragmentSource,
               size_t fragmentSourceLength, std::initializer_list<GLSLShaderAttribute> attributes);
    GLSLShader(const GLSLShader&) = delete;
    GLSLShader& operator=(const GLSLShader&) = delete;
    ~GLSLShader() override;

    // The operations below call the GLSLShader_ functions of the same name.
    virtual GLint getUniformLocation(const char* uniformName);
    virtual void activate();
    virtual void deactivate();
    virtual bool validate();
};

std::unique_ptr<GLSLShader> GLSLShader_create(const char* vertexSource, size_t vertexSourceLength,
                                              const char* fragmentSource, size_t fragmentSourceLength,
                                              std::initializer_list<GLSLShaderAttribute> attributes);
// Reads both files whole; a file that cannot be read is compiled as empty text.
std::unique_ptr<GLSLShader> GLSLShader_createWithFiles(const char* vertexShaderPath,
                                                       const char* fragmentShaderPath,
                                                       std::initializer_list<GLSLShaderAttribute> attributes);

GLint GLSLShader_getUniformLocation(GLSLShader& shader, const char* uniformName);
void GLSLShader_activate(GLSLShader& shader);
void GLSLShader_deactivate(GLSLShader& shader);
// True when the program validates with an empty log; otherwise prints the log (if any) and answers false.
bool GLSLShader_validate(GLSLShader& shader);
